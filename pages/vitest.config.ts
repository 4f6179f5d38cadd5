import { defineConfig } from "vitest/config";

// The classifier tables run on Node's own WHATWG URL parser; the tests that
// need a document ask for happy-dom in their first line.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/**/*.test.ts"],
    restoreMocks: true,
    // The suite runs beside the desktop tests under a parallel ctest on a
    // shared machine; a test waits on nothing slow, so a long limit only
    // keeps a starved run from failing on time alone.
    testTimeout: 30_000,
  },
});
