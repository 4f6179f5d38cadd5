// Reports the page's view, size and style to the test's dispatcher, then
// paints the page in the colour of its query (?c=rrggbb) for screen checks.
const query = new URLSearchParams(location.search);
const colour = query.get('c');
if (colour) document.documentElement.style.background = '#' + colour;
const report = () =>
  window.__wispaneInvoke('report', {
    kind: 'loaded',
    view: query.get('view') || 'main',
    width: window.innerWidth,
    height: window.innerHeight,
    // Proves the style sheet came with its content type.
    styled: getComputedStyle(document.body).marginTop === '0px',
  });
// A module script may run before the style sheet after it has loaded; the
// load event waits for both. A resize before it (a window still being laid
// out on a busy machine) must not report an unstyled page first.
const start = () => {
  report();
  window.addEventListener('resize', () => report());
};
if (document.readyState === 'complete') start();
else window.addEventListener('load', start, { once: true });
