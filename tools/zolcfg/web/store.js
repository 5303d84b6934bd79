// One store: every attribute (renaming it and changing its parameter among them) and its
// deletion.
import { h } from './dom.js';
import { announce } from './status.js';
import { attributeFields } from './attributefields.js';
import { deletion } from './confirm.js';
import { detailPane } from './detail.js';
import { addressOf } from './attributes.js';
import * as api from './api.js';

// The pane that shows one store (detail.js). `changed()` is called after every change made in it.
export function storeDetail({ changed }) {
  return detailPane({
    label: 'store',
    read: api.showStore,
    back: { href: '#/stores', text: 'All stores' },
    build: (store) => build(store, changed),
  });
}

function build(store, changed) {
  const label = `store ${store.name}`;
  const fields = attributeFields('stores', store, {
    label,
    changed,
    renamed: (newName) => {
      location.hash = addressOf('stores', newName);
    },
  });
  const typeLink = h('p', { class: 'meta' });
  return {
    children: [
      h('header', { class: 'detail-header' },
        h('div', { class: 'title' }, h('h2', { tabindex: -1 }, store.name), typeLink),
        deletion(label, {
          kind: 'store',
          question: () => `Delete ${label}?`,
          run: async () => {
            await api.deleteStore(store.name);
            announce(`${label} deleted`);
            location.hash = '#/stores';
            changed();
          },
        })),
      h('section', { class: 'card', 'aria-labelledby': 'store-attributes-heading' },
        h('h3', { id: 'store-attributes-heading' }, 'Attributes'),
        fields.element),
    ],
    update(newer) {
      typeLink.replaceChildren(...(newer.storetype === null ? ['no store type']
        : ['of store type ', h('a', { href: addressOf('storetypes', newer.storetype) },
          newer.storetype)]));
      fields.update(newer);
    },
  };
}
