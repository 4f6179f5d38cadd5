import { describe, expect, it } from "vitest";
import { classify_address, is_acceptable_host, SEARCH_BASES } from "../src/address/classify_address";

const FORMAT = "网址格式无效，请检查域名、端口和路径。";
const SEPARATOR = "网址包含不允许的路径分隔符。";
const IPV6 = "IPv6 地址格式无效。";

describe("classify_address opens http and https addresses", () => {
  it.each([
    ["localhost:3000", "https://localhost:3000/"],
    ["LOCALHOST", "https://localhost/"],
    ["example.com:8080", "https://example.com:8080/"],
    ["example.com/docs/a?b=1#c", "https://example.com/docs/a?b=1#c"],
    ["Example.COM", "https://example.com/"],
    ["example.com.", "https://example.com./"],
    ["sub.example.co.uk", "https://sub.example.co.uk/"],
    ["192.168.1.10", "https://192.168.1.10/"],
    ["127.0.0.1:8080/x", "https://127.0.0.1:8080/x"],
    ["[::1]", "https://[::1]/"],
    ["[2001:db8::1]:8443/path", "https://[2001:db8::1]:8443/path"],
    ["例子.中国", "https://xn--fsqu00a.xn--fiqs8s/"],
    ["  example.com  ", "https://example.com/"],
    ["HTTP://EXAMPLE.COM/Path", "http://example.com/Path"],
    ["https://example.com", "https://example.com/"],
    ["http://localhost:5173/?q=a b", "http://localhost:5173/?q=a%20b"],
    ["https://@example.com", "https://example.com/"],
  ])("%j → %s", (input, url) => {
    expect(classify_address(input)).toEqual({ ok: true, value: { kind: "navigate", url } });
  });
});

describe("classify_address searches", () => {
  it.each([
    ["hello", "bing", "https://www.bing.com/search?q=hello"],
    ["example.com and more words", "bing", "https://www.bing.com/search?q=example.com%20and%20more%20words"],
    ["如何 学习 rust", "google", "https://www.google.com/search?q=%E5%A6%82%E4%BD%95%20%E5%AD%A6%E4%B9%A0%20rust"],
    ["a&b=c/d?#", "duckduckgo", "https://duckduckgo.com/?q=a%26b%3Dc%2Fd%3F%23"],
    ["hi -_.!~*'()", "bing", "https://www.bing.com/search?q=hi%20-_.!~*'()"],
    ["user@example.com", "bing", "https://www.bing.com/search?q=user%40example.com"],
    ["intranet", "unknown-engine", "https://www.bing.com/search?q=intranet"],
    ["  padded words  ", "google", "https://www.google.com/search?q=padded%20words"],
    ["[notipv6]", "bing", "https://www.bing.com/search?q=%5Bnotipv6%5D"],
  ])("%j with %s → %s", (input, engine, url) => {
    expect(classify_address(input, engine)).toEqual({
      ok: true,
      value: { kind: "search", query: input.trim(), url },
    });
  });

  it("defaults to bing and keeps every base on https", () => {
    expect(classify_address("word")).toMatchObject({ value: { url: `${SEARCH_BASES.bing}word` } });
    for (const base of Object.values(SEARCH_BASES)) {
      expect(new URL(base).protocol).toBe("https:");
    }
  });
});

describe("classify_address hands mail, phone and message links to the system", () => {
  it.each([
    ["tel:+49 30 1234", "tel"],
    ["TEL:123", "tel"],
    ["mailto:someone@example.com?subject=hi", "mailto"],
    ["sms:+123456", "sms"],
  ])("%j → external %s", (input, protocol) => {
    expect(classify_address(` ${input} `)).toEqual({ ok: true, value: { kind: "external", protocol, url: input } });
  });
});

describe("classify_address refuses", () => {
  it.each([
    // Empty input.
    ["", "EMPTY_INPUT", "请输入网址或搜索内容。"],
    [" \t\n\u3000 ", "EMPTY_INPUT", "请输入网址或搜索内容。"],
    // Control characters inside the text (at the ends they are trimmed).
    ["exa\u0000mple.com", "INVALID_URL", "输入中包含不允许的控制字符。"],
    ["two\nlines", "INVALID_URL", "输入中包含不允许的控制字符。"],
    ["del\u007f", "INVALID_URL", "输入中包含不允许的控制字符。"],
    // Path separators.
    ["/etc/passwd", "INVALID_URL", SEPARATOR],
    ["\\\\server\\share", "INVALID_URL", SEPARATOR],
    ["C:\\Users\\me\\file.txt", "INVALID_URL", SEPARATOR],
    ["https://example.com\\path", "INVALID_URL", SEPARATOR],
    // IPv6 literals that are not host-like.
    ["[::1", "INVALID_URL", IPV6],
    ["[2001:db8::1]x", "INVALID_URL", IPV6],
    ["[::1] search words", "INVALID_URL", IPV6],
    // http and https.
    ["http:example.com", "INVALID_URL", "HTTP/HTTPS 地址必须使用 http:// 或 https:// 开头。"],
    ["https:/example.com", "INVALID_URL", "HTTP/HTTPS 地址必须使用 http:// 或 https:// 开头。"],
    ["http://", "INVALID_URL", FORMAT],
    ["https://exa mple.com", "INVALID_URL", FORMAT],
    ["http://example.com:99999", "INVALID_URL", FORMAT],
    ["https://user:secret@example.com", "INVALID_URL", "地址栏不允许包含明文用户名或密码。"],
    ["https://user@example.com", "INVALID_URL", "地址栏不允许包含明文用户名或密码。"],
    // Dangerous schemes, named in lower case however they were typed.
    ["javascript:alert(1)", "DANGEROUS_PROTOCOL", "出于安全原因，不允许使用 javascript: 协议。"],
    ["JavaScript:alert(1)", "DANGEROUS_PROTOCOL", "出于安全原因，不允许使用 javascript: 协议。"],
    ["data:text/html,hi", "DANGEROUS_PROTOCOL", "出于安全原因，不允许使用 data: 协议。"],
    ["file:///etc/passwd", "DANGEROUS_PROTOCOL", "出于安全原因，不允许使用 file: 协议。"],
    ["about:blank", "DANGEROUS_PROTOCOL", "出于安全原因，不允许使用 about: 协议。"],
    ["vbscript:msgbox", "DANGEROUS_PROTOCOL", "出于安全原因，不允许使用 vbscript: 协议。"],
    // External schemes without a target.
    ["tel:", "INVALID_URL", "tel: 协议缺少要打开的目标。"],
    ["tel:   ", "INVALID_URL", "tel: 协议缺少要打开的目标。"],
    ["MAILTO:", "INVALID_URL", "mailto: 协议缺少要打开的目标。"],
    // Host-like text that is not a usable host.
    ["256.1.1.1", "INVALID_URL", FORMAT],
    ["999.999.999.999/x", "INVALID_URL", FORMAT],
    ["example.com/a path with blanks", "INVALID_URL", FORMAT],
    ["my_host.example", "INVALID_URL", FORMAT],
    ["-_.!~*'()", "INVALID_URL", FORMAT],
    ["example.com:port", "INVALID_URL", FORMAT],
    ["-bad.example.com", "INVALID_URL", FORMAT],
    ["localhost:99999", "INVALID_URL", FORMAT],
    ["[zz::1]", "INVALID_URL", FORMAT],
    [`${"a".repeat(64)}.com`, "INVALID_URL", FORMAT],
    // Other schemes.
    ["ftp://files.example.com", "UNSUPPORTED_PROTOCOL", "不支持 ftp: 协议。"],
    ["FTP://files.example.com", "UNSUPPORTED_PROTOCOL", "不支持 ftp: 协议。"],
    ["ws://example.com", "UNSUPPORTED_PROTOCOL", "不支持 ws: 协议。"],
    ["magnet:?xt=urn:btih:abc", "UNSUPPORTED_PROTOCOL", "不支持 magnet: 协议。"],
    ["user:secret@example.com", "UNSUPPORTED_PROTOCOL", "不支持 user: 协议。"],
    // A search text that is not valid Unicode.
    ["bad \ud800 text", "INVALID_URL", "搜索内容包含无效字符。"],
  ])("%j → %s %s", (input, code, message) => {
    expect(classify_address(input)).toEqual({ ok: false, error: { code, message } });
  });
});

describe("is_acceptable_host", () => {
  it.each([
    ["localhost", true],
    ["localhost.", true],
    ["0.0.0.0", true],
    ["255.255.255.255", true],
    ["[::1]", true],
    ["a.b", true],
    ["xn--fsqu00a.xn--fiqs8s", true],
    [`${"a".repeat(63)}.com`, true],
    [`${"a".repeat(64)}.com`, false],
    [`${"abcdefghi.".repeat(25)}com`, true],
    [`${"abcdefghi.".repeat(25)}comx`, false],
    ["intranet", false],
    ["a..b", false],
    ["a-.b", false],
    ["a_b.c", false],
    ["256.0.0.1", false],
    ["", false],
  ])("%j → %s", (host, acceptable) => {
    expect(is_acceptable_host(host)).toBe(acceptable);
  });
});
