// A pane showing one instance read from the server, kept up to date in place: a newer reading of
// the same instance updates its fields (leaving alone what the user is typing), another instance
// is built anew, and one that cannot be read shows the refusal instead.
import { h, refusalSlot, replaceKeepingFocus } from './dom.js';

// `read(name)` reads the instance; `build(object)` answers {children, update(object)}, the
// pane's content and how a newer reading reaches it; `back` is the link shown beside a refusal
// ({href, text}). Answers {element, show(name), refresh(), focus()}: show reads the instance of
// that name, refresh the one last asked for again, focus moves the focus to the pane's heading.
export function detailPane({ label, read, build, back }) {
  const element = h('section', { class: 'detail-pane', 'aria-label': label });
  let shown = null;
  // The name last asked for: an answer for an earlier one that comes late is dropped.
  let wanted = null;

  async function load(name) {
    wanted = name;
    let object;
    try {
      object = await read(name);
    } catch (refused) {
      if (wanted !== name) return;
      const slot = refusalSlot(null);
      slot.show(refused);
      shown = null;
      replaceKeepingFocus(element, h('h2', { tabindex: -1 }, name), slot.element,
        h('p', {}, h('a', { href: back.href }, back.text)));
      return;
    }
    if (wanted !== name) return;
    if (shown !== null && shown.name === object.name) {
      shown.update(object);
      return;
    }
    const built = build(object);
    shown = { name: object.name, update: built.update };
    replaceKeepingFocus(element, built.children);
    built.update(object);
  }

  return {
    element,
    show: load,
    async refresh() {
      if (wanted !== null) await load(wanted);
    },
    focus() {
      element.querySelector('h2')?.focus();
    },
  };
}
