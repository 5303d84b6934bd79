// The data store manager: its name, version and description, and the store types under it.
import { h } from './dom.js';
import { attributeFields } from './attributefields.js';
import { detailPane } from './detail.js';
import * as api from './api.js';

// The pane that shows the data store manager (detail.js); it has nothing to write.
export function managerDetail() {
  return detailPane({
    label: 'data store manager',
    read: api.showManager,
    back: { href: '#/storetypes', text: 'Store types' },
    build(manager) {
      const fields = attributeFields('manager', manager, { label: 'the data store manager' });
      return {
        children: [
          h('header', { class: 'detail-header' },
            h('div', { class: 'title' }, h('h2', { tabindex: -1 }, manager.name),
              h('p', { class: 'meta' }, 'Data store manager'))),
          h('section', { class: 'card', 'aria-labelledby': 'manager-attributes-heading' },
            h('h3', { id: 'manager-attributes-heading' }, 'Attributes'),
            fields.element),
        ],
        update: fields.update,
      };
    },
  });
}
