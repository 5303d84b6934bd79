// A deletion that asks first: the button opens a question beside it with the choice to go on
// or keep the thing; Escape keeps it. A refusal is shown under the question.
import { h, refusalSlot } from './dom.js';

// The control for deleting what `label` names ("store type CSV") of the kind `kind` ("store
// type"), which the button shows (a long name would make it wide; screen readers hear the whole
// label); `question()` gives the text asked, `run()` deletes and resolves when it is done.
export function deletion(label, { kind, question, run }) {
  const open = h('button', { type: 'button', class: 'danger', 'data-focus-key': 'delete',
    'aria-label': `Delete ${label}` }, `Delete ${kind}`);
  const text = h('p', {});
  const proceed = h('button', { type: 'button', class: 'danger', 'data-focus-key': 'delete-yes' },
    'Delete');
  const keep = h('button', { type: 'button', class: 'secondary', 'data-focus-key': 'delete-no' },
    'Keep');
  const refusal = refusalSlot(proceed);
  const asking = h('div', { class: 'confirm', role: 'group', 'aria-label': `delete ${label}`,
    hidden: true }, text, h('div', { class: 'row-actions' }, proceed, keep), refusal.element);

  const close = () => {
    asking.hidden = true;
    open.hidden = false;
    refusal.clear();
    open.focus();
  };
  open.addEventListener('click', () => {
    text.textContent = question();
    asking.hidden = false;
    open.hidden = true;
    keep.focus();
  });
  keep.addEventListener('click', close);
  asking.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') close();
  });
  proceed.addEventListener('click', async () => {
    refusal.clear();
    try {
      await run();
    } catch (refused) {
      refusal.show(refused);
    }
  });
  return h('div', { class: 'deletion' }, open, asking);
}
