// The status line: what the page did last, read out by screen readers (an aria-live region).

let region = null;
let clearing = 0;

// Makes `element` the status region.
export function useStatusRegion(element) {
  region = element;
}

// Shows `text` in the status region for a few seconds; a new text replaces the old one.
export function announce(text) {
  if (region === null) return;
  // Emptied first, so that the same text said twice is read out twice.
  region.textContent = '';
  requestAnimationFrame(() => { region.textContent = text; });
  clearTimeout(clearing);
  clearing = setTimeout(() => { region.textContent = ''; }, 8000);
}
