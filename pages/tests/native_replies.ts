// Replies exactly as the native side writes them: the files under
// tests/data/replies, which the C++ tests check the serialisers against.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const folder = join(fileURLToPath(import.meta.url), "..", "..", "..", "tests", "data", "replies");

/** The parsed reply of one fixture file, a fresh copy for each call. */
export function native_reply<T = unknown>(name: string): T {
  return JSON.parse(readFileSync(join(folder, name), "utf8")) as T;
}
