// One store type: its icon and name, every attribute, its file filters and its stores, and its
// deletion.
import { h, replaceKeepingFocus } from './dom.js';
import { announce } from './status.js';
import { attributeFields } from './attributefields.js';
import { fileFilterSection } from './filters.js';
import { deletion } from './confirm.js';
import { detailPane } from './detail.js';
import { storeTypeIcon } from './storetypes.js';
import { addressOf } from './attributes.js';
import * as api from './api.js';

// The pane that shows one store type (detail.js). `changed()` is called after every change made
// in it.
export function storeTypeDetail({ changed }) {
  return detailPane({
    label: 'store type',
    read: api.showStoreType,
    back: { href: '#/storetypes', text: 'All store types' },
    build: (storeType) => build(storeType, changed),
  });
}

function build(storeType, changed) {
  const name = storeType.name;
  const label = `store type ${name}`;
  let storeCount = 0;
  const fields = attributeFields('storetypes', storeType, {
    label,
    changed,
    renamed: (newName) => {
      location.hash = addressOf('storetypes', newName);
    },
  });
  const filters = fileFilterSection(name, changed);
  const stores = h('ul', { class: 'links' });
  const meta = h('p', { class: 'meta' });
  let icon = storeTypeIcon(name, 'icon large');
  let iconFile = storeType.iconfile;
  const children = [
    h('header', { class: 'detail-header' },
      icon,
      h('div', { class: 'title' }, h('h2', { tabindex: -1 }, name), meta),
      deletion(label, {
        kind: 'store type',
        question: () => (storeCount === 0 ? `Delete ${label}?`
          : `Delete ${label} and its ${storeCount === 1 ? 'store' : `${storeCount} stores`}?`),
        run: async () => {
          await api.deleteStoreType(name);
          announce(`${label} deleted`);
          location.hash = '#/storetypes';
          changed();
        },
      })),
    h('section', { class: 'card', 'aria-labelledby': 'attributes-heading' },
      h('h3', { id: 'attributes-heading' }, 'Attributes'),
      fields.element),
    filters.element,
    h('section', { class: 'card', 'aria-labelledby': 'stores-of-type-heading' },
      h('h3', { id: 'stores-of-type-heading' }, 'Stores'),
      stores,
      h('p', {}, h('a', { href: `#/stores?storetype=${encodeURIComponent(name)}` },
        `New store of ${name}`))),
  ];
  return {
    children,
    update(newer) {
      // The icon is fetched again only when where it comes from has changed.
      if (newer.iconfile !== iconFile) {
        const fresh = storeTypeIcon(name, 'icon large');
        icon.replaceWith(fresh);
        icon = fresh;
        iconFile = newer.iconfile;
      }
      meta.textContent = `${newer.type} · version ${newer.version} · ${newer.description}`;
      fields.update(newer);
      filters.update(newer);
      const names = Array.isArray(newer.storedefinitions) ? newer.storedefinitions : [];
      storeCount = names.length;
      replaceKeepingFocus(stores, names.length === 0
        ? h('li', { class: 'empty' }, 'No stores of this type.')
        : names.map((store) => h('li', {}, h('a', { href: addressOf('stores', store),
          'data-focus-key': `store-${store}` }, store))));
    },
  };
}
