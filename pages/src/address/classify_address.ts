// What an address field's text means: an http(s) address to open, a search
// with the chosen engine, or a mail, phone or message link for the system.
// Pure and total: every refusal is a result with its code and message.
// The native side checks every address again; this only spares a round trip
// and gives the user a precise message.

export type SearchEngine = "bing" | "google" | "duckduckgo";

export const SEARCH_BASES: Readonly<Record<SearchEngine, string>> = {
  bing: "https://www.bing.com/search?q=",
  google: "https://www.google.com/search?q=",
  duckduckgo: "https://duckduckgo.com/?q=",
};

export type ExternalProtocol = "mailto" | "tel" | "sms";

export type AddressAction =
  | { kind: "navigate"; url: string }
  | { kind: "search"; query: string; url: string }
  | { kind: "external"; protocol: ExternalProtocol; url: string };

export type AddressErrorCode = "EMPTY_INPUT" | "INVALID_URL" | "DANGEROUS_PROTOCOL" | "UNSUPPORTED_PROTOCOL";

export interface AddressError {
  code: AddressErrorCode;
  message: string;
}

export type AddressResult = { ok: true; value: AddressAction } | { ok: false; error: AddressError };

const DANGEROUS_SCHEMES: ReadonlySet<string> = new Set([
  "about",
  "blob",
  "chrome",
  "data",
  "file",
  "filesystem",
  "javascript",
  "resource",
  "vbscript",
]);

const EXTERNAL_SCHEMES: ReadonlySet<string> = new Set(["mailto", "tel", "sms"]);

const FORMAT_MESSAGE = "网址格式无效，请检查域名、端口和路径。";

const SCHEME = /^([A-Za-z][A-Za-z0-9+.-]*):/;
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;
const WHITE_SPACE = /\s/;
const HTTP_PREFIX = /^https?:\/\//i;
const IPV4 = /^(?:[0-9]{1,3})(?:\.[0-9]{1,3}){3}$/;
const DOMAIN_LABEL = /^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$/;
// What a typed host looks like: localhost, a bracketed IPv6 group, dotted
// labels or a dotted quad, then the end of the host part.
const HOST_LIKE = /^(?:localhost|\[[^\]]*:[^\]]*\]|[^@./\s:]+(?:\.[^@./\s:]+)+|[0-9]{1,3}(?:\.[0-9]{1,3}){3})(?=[:/?#]|$)/i;

function fail(code: AddressErrorCode, message: string): AddressResult {
  return { ok: false, error: { code, message } };
}

function succeed(value: AddressAction): AddressResult {
  return { ok: true, value };
}

function parse_url(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

function has_credentials(url: URL): boolean {
  return url.username !== "" || url.password !== "";
}

/** Whether a parsed host name may be opened without a scheme typed in front. */
export function is_acceptable_host(hostname: string): boolean {
  const host = hostname.endsWith(".") ? hostname.slice(0, -1) : hostname;
  if (host.toLowerCase() === "localhost") {
    return true;
  }
  if (IPV4.test(host)) {
    return host.split(".").every((part) => Number(part) <= 255);
  }
  if (host.startsWith("[") && host.endsWith("]") && host.includes(":")) {
    return true;
  }
  if (host.length > 253) {
    return false;
  }
  const labels = host.split(".");
  return labels.length >= 2 && labels.every((label) => DOMAIN_LABEL.test(label));
}

function ipv6_is_malformed(text: string): boolean {
  if (!text.startsWith("[")) {
    return false;
  }
  const close = text.indexOf("]");
  const inside = close === -1 ? text : text.slice(0, close);
  return inside.includes(":") && !HOST_LIKE.test(text);
}

function classify_web_address(text: string): AddressResult {
  if (!HTTP_PREFIX.test(text)) {
    return fail("INVALID_URL", "HTTP/HTTPS 地址必须使用 http:// 或 https:// 开头。");
  }
  const url = parse_url(text);
  if (url === null) {
    return fail("INVALID_URL", FORMAT_MESSAGE);
  }
  if (url.hostname === "") {
    return fail("INVALID_URL", "网址缺少有效域名或 IP 地址。");
  }
  if (has_credentials(url)) {
    return fail("INVALID_URL", "地址栏不允许包含明文用户名或密码。");
  }
  return succeed({ kind: "navigate", url: url.href });
}

function classify_external(text: string, scheme: ExternalProtocol): AddressResult {
  if (text.slice(scheme.length + 1).trim() === "") {
    return fail("INVALID_URL", `${scheme}: 协议缺少要打开的目标。`);
  }
  const url = parse_url(text);
  if (url === null || url.protocol !== `${scheme}:`) {
    return fail("INVALID_URL", "外部协议地址格式无效。");
  }
  return succeed({ kind: "external", protocol: scheme, url: text });
}

function classify_bare_host(text: string): AddressResult | null {
  if (WHITE_SPACE.test(text)) {
    return null;
  }
  const url = parse_url(`https://${text}`);
  if (url === null || has_credentials(url) || !is_acceptable_host(url.hostname)) {
    return null;
  }
  return succeed({ kind: "navigate", url: url.href });
}

function search_engine(engine: string | undefined): SearchEngine {
  return engine === "google" || engine === "duckduckgo" ? engine : "bing";
}

export function classify_address(input: string, engine: string = "bing"): AddressResult {
  const text = input.trim();
  if (text === "") {
    return fail("EMPTY_INPUT", "请输入网址或搜索内容。");
  }
  if (CONTROL_CHARACTER.test(text)) {
    return fail("INVALID_URL", "输入中包含不允许的控制字符。");
  }
  if (text.startsWith("/") || text.includes("\\")) {
    return fail("INVALID_URL", "网址包含不允许的路径分隔符。");
  }
  if (ipv6_is_malformed(text)) {
    return fail("INVALID_URL", "IPv6 地址格式无效。");
  }

  const scheme = SCHEME.exec(text)?.[1]?.toLowerCase() ?? null;
  if (scheme === "http" || scheme === "https") {
    return classify_web_address(text);
  }
  if (scheme !== null && DANGEROUS_SCHEMES.has(scheme)) {
    return fail("DANGEROUS_PROTOCOL", `出于安全原因，不允许使用 ${scheme}: 协议。`);
  }
  if (scheme !== null && EXTERNAL_SCHEMES.has(scheme)) {
    return classify_external(text, scheme as ExternalProtocol);
  }

  // "localhost:3000" and "example.com:8080" arrive here: their host part
  // reads like a scheme, but not one of those above.
  const bare = classify_bare_host(text);
  if (bare !== null) {
    return bare;
  }
  if (HOST_LIKE.test(text)) {
    return fail("INVALID_URL", FORMAT_MESSAGE);
  }
  if (scheme !== null) {
    return fail("UNSUPPORTED_PROTOCOL", `不支持 ${scheme}: 协议。`);
  }

  let encoded: string;
  try {
    encoded = encodeURIComponent(text);
  } catch {
    // encodeURIComponent refuses an unpaired surrogate.
    return fail("INVALID_URL", "搜索内容包含无效字符。");
  }
  return succeed({ kind: "search", query: text, url: SEARCH_BASES[search_engine(engine)] + encoded });
}
