// One attribute on the page: a small form of its own when it can be written (Enter or Save
// writes it, Escape brings the stored value back), a value with a read-only mark otherwise. A
// refused write shows the refusal under the field and keeps what was typed.
import { h, refusalSlot, replaceKeepingFocus, uniqueId } from './dom.js';
import { announce } from './status.js';
import { addressOf, valueText } from './attributes.js';

// The editor's text for a value.
const editText = (value) => (value === null || value === undefined ? '' : String(value));

// A field for `attribute` (a description from attributes.js) showing `value`. `save(text)`
// writes the text and resolves, when the write is done, to the text that tells so. Answers
// {element, update(value)}: update shows a newer stored value, leaving alone what the user is
// typing.
export function attributeField(attribute, value, save) {
  if (!attribute.edit) return readOnlyField(attribute, value);
  const id = uniqueId(`attribute-${attribute.name}`);
  const control = editorFor(attribute, id);
  const refusal = refusalSlot(control);
  let stored = editText(value);
  // A switch (a flag or a choice) is written as soon as it changes; a text when it is submitted.
  const switches = attribute.edit === 'flag' || attribute.edit === 'choice';
  const current = () => (attribute.edit === 'flag' ? (control.checked ? '1' : '0') : control.value);
  const show = (text) => {
    if (attribute.edit === 'flag') control.checked = text === '1';
    else control.value = text;
  };
  // Save stands out while the field holds what is not stored yet.
  const markEdited = () => form.classList.toggle('edited', current() !== stored);
  const write = async () => {
    const text = current();
    if (text === stored) return;
    refusal.clear();
    try {
      const done = await save(text);
      stored = text;
      markEdited();
      announce(done);
    } catch (refused) {
      refusal.show(refused);
      // A switch that was not written shows the stored state again; a typed text stays, so it
      // can be corrected.
      if (switches) show(stored);
    }
  };

  const form = h('form', { class: `field field-${attribute.edit}`, 'data-attribute': attribute.name,
    onsubmit: (event) => { event.preventDefault(); write(); } },
  h('label', { for: id }, attribute.name),
  control,
  switches ? null
    : h('button', { type: 'submit', 'data-focus-key': `save-${attribute.name}` }, 'Save'),
  refusal.element);
  show(stored);
  control.addEventListener(switches ? 'change' : 'input', switches ? write : markEdited);
  control.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || current() === stored) return;
    event.preventDefault();
    show(stored);
    markEdited();
    refusal.clear();
    announce(`${attribute.name}: change undone`);
  });

  return {
    element: form,
    update(newValue) {
      const text = editText(newValue);
      const untouched = current() === stored;
      stored = text;
      if (untouched) show(text);
      markEdited();
    },
  };
}

function editorFor(attribute, id) {
  const focusKey = `attribute-${attribute.name}`;
  switch (attribute.edit) {
    case 'flag':
      return h('input', { type: 'checkbox', id, 'data-focus-key': focusKey });
    case 'number':
      return h('input', { type: 'number', id, step: 1, 'data-focus-key': focusKey });
    case 'choice':
      return h('select', { id, 'data-focus-key': focusKey },
        attribute.choices.map((choice) => h('option', { value: choice }, choice)));
    default:
      return h('input', { type: 'text', id, spellcheck: 'false', autocomplete: 'off',
        'data-focus-key': focusKey });
  }
}

function readOnlyField(attribute, value) {
  const text = h('span', { class: 'value' });
  const show = (shown) => {
    const names = [shown].flat().filter((name) => typeof name === 'string');
    if (!attribute.link || names.length === 0) {
      replaceKeepingFocus(text, valueText(shown));
      return;
    }
    replaceKeepingFocus(text, names.map((name, index) => [index === 0 ? null : ', ',
      h('a', { href: addressOf(attribute.link, name),
        'data-focus-key': `${attribute.name}-${name}` }, name)]));
  };
  show(value);
  const element = h('div', { class: 'field field-readonly', 'data-attribute': attribute.name },
    h('span', { class: 'label' }, attribute.name),
    text,
    h('span', { class: 'readonly-mark', title: attribute.why }, 'read-only'),
    h('span', { class: 'visually-hidden' }, `: ${attribute.why}`));
  return { element, update: show };
}
