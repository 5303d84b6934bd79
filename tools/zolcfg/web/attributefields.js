// Every attribute of one store type, store or the data store manager as fields (field.js), in
// the order of attributes.js; relations shown in a section of their own are left to it.
import { h } from './dom.js';
import { attributesOf } from './attributes.js';
import { attributeField } from './field.js';
import * as api from './api.js';

// The fields of the instance `object` of `kind` ("storetypes", "stores" or "manager"), named
// `label` in messages. Writing "name" renames the instance and calls `renamed(newName)`; every
// other write calls `changed()`. Answers {element, update(object)}.
export function attributeFields(kind, object, { label, changed, renamed }) {
  let name = object.name;
  const save = async (attribute, text) => {
    if (attribute === 'name') {
      const moved = await api.rename(kind, name, text);
      const said = `${label} renamed to ${moved.name}`;
      name = moved.name;
      renamed(name);
      return said;
    }
    await api.setAttribute(kind, name, attribute, text);
    changed();
    return `${attribute} of ${label} saved`;
  };
  const fields = attributesOf(kind)
    .filter((attribute) => !attribute.section)
    .map((attribute) => ({
      name: attribute.name,
      field: attributeField(attribute, object[attribute.name],
        (text) => save(attribute.name, text)),
    }));
  const element = h('div', { class: 'fields' }, fields.map(({ field }) => field.element));
  return {
    element,
    update(newer) {
      name = newer.name;
      for (const { name: attribute, field } of fields) field.update(newer[attribute]);
    },
  };
}
