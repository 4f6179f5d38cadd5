// Stand-in for the page build: names the view so a test can see which page it got.
const view = new URLSearchParams(location.search).get('view') || 'main';
document.body.dataset.view = view;
document.getElementById('app').textContent = 'Wispane ' + view;
