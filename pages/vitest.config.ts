import { defineConfig } from "vitest/config";

// The classifier tables run on Node's own WHATWG URL parser; the tests that
// need a document ask for happy-dom in their first line.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/**/*.test.ts"],
    restoreMocks: true,
    // The suite runs beside the desktop tests of a parallel ctest; a page test
    // that takes half a second alone can take several there.
    testTimeout: 30_000,
  },
});
