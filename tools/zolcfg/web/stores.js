// The list of stores, each with its store type and parameter, and the form that creates one.
import { h, listPane, refusalSlot, replaceKeepingFocus, uniqueId } from './dom.js';
import { announce } from './status.js';
import { addressOf } from './attributes.js';
import * as api from './api.js';

// The list, to be placed in the page. `load()` reads the stores and the store types' names
// again; `select(name)` marks the store shown beside the list; `preselect(storeType)` chooses
// the store type of the next store created.
export function storeList() {
  let stores = [];
  const list = h('ul', { class: 'items stores' });
  const count = h('p', { class: 'count' });
  const loadRefusal = refusalSlot(null);
  const creation = creationForm();
  const pane = listPane(async () => {
    const [storeList, storeTypes] = await Promise.all([api.listStores(), api.listStoreTypes()]);
    stores = storeList;
    creation.offer(storeTypes.map((storeType) => storeType.name));
  }, loadRefusal, draw);

  function draw() {
    count.textContent = stores.length === 1 ? '1 store' : `${stores.length} stores`;
    replaceKeepingFocus(list, stores.length === 0
      ? h('li', { class: 'empty' }, 'No stores yet.')
      : stores.map((store) => h('li', {},
        h('a', { href: addressOf('stores', store.name), class: 'item',
          'aria-current': store.name === pane.selected() ? 'page' : null,
          'data-focus-key': `store-${store.name}` },
        h('span', { class: 'headline' },
          h('span', { class: 'name' }, store.name),
          h('span', { class: 'meta' }, store.storetype ?? 'no store type')),
        h('span', { class: 'description' }, store.parameter)))));
  }

  return {
    element: h('section', { class: 'list-pane', 'aria-labelledby': 'stores-heading' },
      h('h2', { id: 'stores-heading' }, 'Stores'),
      count,
      loadRefusal.element,
      list,
      creation.element),
    load: pane.load,
    select: pane.select,
    preselect: creation.preselect,
  };
}

// Creating a store: its name, its store type and its parameter.
function creationForm() {
  const nameId = uniqueId('new-store-name');
  const typeId = uniqueId('new-store-type');
  const parameterId = uniqueId('new-store-parameter');
  const name = h('input', { id: nameId, required: true, autocomplete: 'off' });
  const storeType = h('select', { id: typeId, required: true });
  const parameter = h('input', { id: parameterId, autocomplete: 'off' });
  const button = h('button', { type: 'submit' }, 'Create store');
  const refusal = refusalSlot(button);
  let chosen = '';
  const element = h('form', { class: 'create', 'aria-label': 'new store',
    onsubmit: async (event) => {
      event.preventDefault();
      refusal.clear();
      try {
        const created = await api.createStore(name.value, storeType.value, parameter.value);
        announce(`store ${created.name} created`);
        name.value = '';
        parameter.value = '';
        location.hash = addressOf('stores', created.name);
      } catch (refused) {
        refusal.show(refused);
      }
    } },
  h('h3', {}, 'New store'),
  h('label', { for: nameId }, 'Name'), name,
  h('label', { for: typeId }, 'Store type'), storeType,
  h('label', { for: parameterId }, 'Parameter'), parameter,
  button,
  refusal.element);
  return {
    element,
    // Offers these store types, keeping the one chosen where it is still there.
    offer(names) {
      const keep = storeType.value || chosen;
      storeType.replaceChildren(...names.map((option) => h('option', { value: option }, option)));
      if (names.includes(keep)) storeType.value = keep;
    },
    // Chooses the store type `name`, now or when it is offered.
    preselect(name) {
      chosen = name;
      if ([...storeType.options].some((option) => option.value === name)) storeType.value = name;
    },
  };
}
