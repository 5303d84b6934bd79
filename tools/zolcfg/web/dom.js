// Building the page's elements. Every text from the configuration goes in as text, never as
// markup, so a name or value holding "<" shows as written.

// An element: h('a', {href: '#/x', class: 'item', onclick: f}, 'text', child, ...). Attributes
// whose value is false, null or undefined are left out; true sets an empty attribute; "on..."
// keys add listeners. Children may be strings, nodes, or arrays of them; null children are
// skipped.
export function h(tag, attributes = {}, ...children) {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (value === false || value === null || value === undefined) continue;
    if (key.startsWith('on')) element.addEventListener(key.slice(2), value);
    else if (key === 'value') element.value = value;
    else if (key === 'checked') element.checked = value;
    else element.setAttribute(key, value === true ? '' : String(value));
  }
  append(element, children);
  return element;
}

function append(element, children) {
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    if (Array.isArray(child)) append(element, child);
    else element.append(child instanceof Node ? child : String(child));
  }
}

// Replaces the children of `container`. The element that had the focus inside it, found again
// by its data-focus-key, gets the focus back, so that a reload after a change made elsewhere
// does not throw a keyboard user back to the top of the page.
export function replaceKeepingFocus(container, ...children) {
  const focused = document.activeElement;
  const key = focused && container.contains(focused) ? focused.dataset.focusKey : undefined;
  container.replaceChildren();
  append(container, children);
  if (key === undefined) return;
  const again = [...container.querySelectorAll('[data-focus-key]')].find(
    (element) => element.dataset.focusKey === key);
  again?.focus();
}

// An id unique in the page, for tying labels and messages to their controls.
let lastId = 0;
export function uniqueId(prefix) {
  lastId += 1;
  return `${prefix}-${lastId}`;
}

// The place beside a control where its refusals are shown. `show(refusal)` writes the line the
// server gave (the same line zolcfg prints) and ties it to the control for screen readers;
// `clear()` empties it.
export function refusalSlot(control) {
  const slot = h('p', { class: 'refusal', id: uniqueId('refusal'), role: 'alert', hidden: true });
  return {
    element: slot,
    show(refusal) {
      slot.textContent = refusal.message;
      slot.hidden = false;
      control?.setAttribute('aria-describedby', slot.id);
      control?.setAttribute('aria-invalid', 'true');
    },
    clear() {
      slot.textContent = '';
      slot.hidden = true;
      control?.removeAttribute('aria-describedby');
      control?.removeAttribute('aria-invalid');
    },
  };
}

// What a list pane answers the page, around its own `read()` (which fetches and keeps the items)
// and `draw()`: `load()` reads, shows the refusal in `loadRefusal` or clears it, and draws;
// `select(name)` marks the item shown beside the list (`selected()` tells which) and draws.
export function listPane(read, loadRefusal, draw) {
  let selected = null;
  return {
    async load() {
      try {
        await read();
        loadRefusal.clear();
      } catch (refused) {
        loadRefusal.show(refused);
      }
      draw();
    },
    select(name) {
      selected = name;
      draw();
    },
    selected: () => selected,
  };
}
