// The file filters of one store type: each with its extension, description and whether the user
// defined it; removing one, making one the default or clearing the default, and adding one.
import { h, refusalSlot, replaceKeepingFocus, uniqueId } from './dom.js';
import { announce } from './status.js';
import * as api from './api.js';

// The section for the store type `name`; `changed()` is called after every change made here.
// `update(storeType)` shows the filters of the store type object `zolcfg show` gives.
export function fileFilterSection(name, changed) {
  const rows = h('tbody');
  const none = h('p', { class: 'empty' }, 'No file filters.');
  const table = h('table', { class: 'filters' },
    h('caption', { class: 'visually-hidden' }, `File filters of ${name}`),
    h('thead', {}, h('tr', {},
      h('th', { scope: 'col' }, 'Extension'),
      h('th', { scope: 'col' }, 'Description'),
      h('th', { scope: 'col' }, 'User-defined'),
      h('th', { scope: 'col' }, 'Default'),
      h('th', { scope: 'col' }, h('span', { class: 'visually-hidden' }, 'Actions')))),
    rows);
  // An empty extension clears the default file filter.
  async function setDefault(extension, refusal) {
    refusal.clear();
    try {
      await api.setAttribute('storetypes', name, 'defaultfilefilter', extension);
      announce(extension === '' ? `${name} has no default file filter`
        : `${extension} is the default file filter of ${name}`);
      changed();
    } catch (refused) {
      refusal.show(refused);
    }
  }

  async function remove(filter, refusal) {
    refusal.clear();
    try {
      await api.deleteFilter(name, filter.extension, filter.description);
      announce(`file filter ${filter.extension} of ${name} removed`);
      changed();
    } catch (refused) {
      refusal.show(refused);
    }
  }

  // The Default column holds a toggle: pressed on the default file filter, where pressing it
  // clears the default, and not pressed on the others, where pressing it makes that one the
  // default. It stays a button either way, so the focus stays on it when the table is redrawn.
  function row(filter, isDefault) {
    const key = `${filter.extension}|${filter.description}`;
    const defaultToggle = h('button', { type: 'button',
      class: isDefault ? 'toggle pressed' : 'toggle secondary',
      'data-focus-key': `default-${key}`, 'aria-pressed': isDefault ? 'true' : 'false',
      'aria-label': `${filter.extension} (${filter.description}) is the default`,
      onclick: () => setDefault(isDefault ? '' : filter.extension, refusal) },
    isDefault ? 'Default' : 'Make default');
    const removeButton = h('button', { type: 'button', class: 'danger',
      'data-focus-key': `remove-${key}`,
      'aria-label': `remove ${filter.extension} (${filter.description})`,
      onclick: () => remove(filter, refusal) }, 'Remove');
    const refusal = refusalSlot(removeButton);
    return h('tr', { 'data-extension': filter.extension },
      h('td', {}, h('code', {}, filter.extension)),
      h('td', {}, filter.description),
      h('td', {}, filter.userdefined === '1' ? 'yes' : 'no'),
      h('td', {}, defaultToggle),
      h('td', { class: 'actions' }, removeButton, refusal.element));
  }

  const headingId = uniqueId('filters-heading');
  const element = h('section', { class: 'card', 'aria-labelledby': headingId },
    h('h3', { id: headingId }, 'File filters'),
    table,
    none,
    additionForm(name, changed));

  return {
    element,
    update(storeType) {
      const filters = Array.isArray(storeType.filefilters) ? storeType.filefilters : [];
      const chosen = storeType.defaultfilefilter;
      const isDefault = (filter) => chosen !== null && chosen !== undefined &&
        chosen.extension === filter.extension && chosen.description === filter.description;
      table.hidden = filters.length === 0;
      none.hidden = filters.length !== 0;
      replaceKeepingFocus(rows, filters.map((filter) => row(filter, isDefault(filter))));
    },
  };
}

// Adding a file filter: extension, description and whether it is the user's own. The driver
// allows it only with --env.
function additionForm(name, changed) {
  const extensionId = uniqueId('filter-extension');
  const descriptionId = uniqueId('filter-description');
  const userId = uniqueId('filter-user');
  const extension = h('input', { id: extensionId, required: true, autocomplete: 'off',
    placeholder: 'csv', size: 8 });
  const description = h('input', { id: descriptionId, required: true, autocomplete: 'off',
    placeholder: 'Comma separated values' });
  const user = h('input', { type: 'checkbox', id: userId });
  const button = h('button', { type: 'submit' }, 'Add filter');
  const refusal = refusalSlot(button);
  const form = h('form', { class: 'create inline', 'aria-label': `new file filter of ${name}`,
    onsubmit: async (event) => {
      event.preventDefault();
      refusal.clear();
      try {
        await api.createFilter(name, extension.value, description.value, user.checked);
        announce(`file filter ${extension.value} added to ${name}`);
        form.reset();
        changed();
      } catch (refused) {
        refusal.show(refused);
      }
    } },
  h('h4', {}, 'Add a file filter'),
  h('label', { for: extensionId }, 'Extension'), extension,
  h('label', { for: descriptionId }, 'Description'), description,
  h('span', { class: 'check' }, user, h('label', { for: userId }, 'user-defined')),
  button,
  refusal.element);
  return form;
}
