// The list of store types: icon, name, version, type and description of each, a filter box that
// narrows the list as one types, and the form that creates a store type.
import { h, listPane, refusalSlot, replaceKeepingFocus, uniqueId } from './dom.js';
import { announce } from './status.js';
import { addressOf } from './attributes.js';
import * as api from './api.js';

// The list, to be placed in the page. `load()` reads the store types again; `select(name)`
// marks the one shown beside the list.
export function storeTypeList() {
  let storeTypes = [];
  // The icons of the last reading by name, kept while the filter box narrows the list so that
  // each keystroke does not fetch them again; a new reading (after a change) fetches them anew.
  let icons = new Map();
  const iconOf = (name) => {
    if (!icons.has(name)) icons.set(name, storeTypeIcon(name, 'icon'));
    return icons.get(name);
  };
  const filterId = uniqueId('filter');
  const filterBox = h('input', { type: 'search', id: filterId, autocomplete: 'off',
    placeholder: 'name, type, description', 'aria-controls': 'storetype-list',
    oninput: () => draw() });
  const count = h('p', { class: 'count', 'aria-live': 'polite' });
  const list = h('ul', { class: 'items storetypes', id: 'storetype-list' });
  const loadRefusal = refusalSlot(null);
  const pane = listPane(async () => {
    storeTypes = await api.listStoreTypes();
    icons = new Map();
  }, loadRefusal, draw);

  const matches = (storeType, words) => {
    const text = [storeType.name, storeType.version, storeType.type, storeType.description]
      .join(' ').toLowerCase();
    return words.every((word) => text.includes(word));
  };

  function draw() {
    const words = filterBox.value.toLowerCase().split(/\s+/).filter(Boolean);
    const shown = storeTypes.filter((storeType) => matches(storeType, words));
    count.textContent = shown.length === storeTypes.length
      ? `${storeTypes.length} store types`
      : `${shown.length} of ${storeTypes.length} store types`;
    replaceKeepingFocus(list,
      shown.map((storeType) =>
        item(storeType, iconOf(storeType.name), storeType.name === pane.selected())));
  }

  const element = h('section', { class: 'list-pane', 'aria-labelledby': 'storetypes-heading' },
    h('h2', { id: 'storetypes-heading' }, 'Store types'),
    h('div', { class: 'filter' },
      h('label', { for: filterId }, 'Filter'),
      filterBox),
    count,
    loadRefusal.element,
    list,
    creationForm());

  return {
    element,
    load: pane.load,
    select: pane.select,
  };
}

function item(storeType, icon, isSelected) {
  return h('li', {},
    h('a', { href: addressOf('storetypes', storeType.name), class: 'item',
      'aria-current': isSelected ? 'page' : null, 'data-focus-key': `storetype-${storeType.name}` },
    icon,
    h('span', { class: 'headline' },
      h('span', { class: 'name' }, storeType.name),
      h('span', { class: 'meta' }, `${storeType.type} · ${storeType.version}`)),
    h('span', { class: 'description' }, storeType.description)));
}

// The icon of a store type in a frame of its size; the frame of a store type without one stays
// empty.
export function storeTypeIcon(name, className) {
  const image = h('img', { src: api.iconAddress(name), alt: `icon of ${name}`, width: 32,
    height: 32 });
  const frame = h('span', { class: className }, image);
  image.addEventListener('error', () => {
    image.remove();
    frame.classList.add('no-icon');
    frame.setAttribute('role', 'img');
    frame.setAttribute('aria-label', `${name} has no icon`);
  });
  return frame;
}

// Creating a store type: a name and the plug-in module's file. The driver allows it only with
// --env; a refusal says so in place.
function creationForm() {
  const nameId = uniqueId('new-storetype-name');
  const pluginId = uniqueId('new-storetype-plugin');
  const name = h('input', { id: nameId, required: true, autocomplete: 'off' });
  const plugin = h('input', { id: pluginId, required: true, autocomplete: 'off',
    placeholder: 'zlpCsv.dll' });
  const button = h('button', { type: 'submit' }, 'Create store type');
  const refusal = refusalSlot(button);
  const form = h('form', { class: 'create',
    onsubmit: async (event) => {
      event.preventDefault();
      refusal.clear();
      try {
        const created = await api.createStoreType(name.value, plugin.value);
        announce(`store type ${created.name} created`);
        form.reset();
        location.hash = addressOf('storetypes', created.name);
      } catch (refused) {
        refusal.show(refused);
      }
    } },
  h('label', { for: nameId }, 'Name'), name,
  h('label', { for: pluginId }, 'Plug-in file'), plugin,
  button,
  refusal.element);
  // Folded away: without --env the driver refuses it, and it is seldom wanted.
  return h('details', { class: 'create-fold' }, h('summary', {}, 'New store type'), form);
}
