import { defineConfig } from "vite";

// One HTML page, one module script, one style sheet: the native side embeds
// exactly these files (plus public/profile-probe.html, copied as it is) and
// computes the script hashes of its content security policy from them.
export default defineConfig({
  base: "/",
  publicDir: "public",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // Nothing may be inlined into the HTML: the policy allows no inline
    // script or style there, and images come from the page's own markup.
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    // There is only one chunk, so the preload helper would be dead weight.
    modulePreload: { polyfill: false },
    sourcemap: false,
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
        inlineDynamicImports: true,
      },
    },
  },
});
