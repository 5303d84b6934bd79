// How the page shows each attribute of a store type, a store and the data store manager, in the
// order `zolcfg show` lists them. `edit` says how a writable attribute is edited: "name" (a
// rename), "text", "flag" ("1" or "0"), "number" or "choice" (one of `choices`). An attribute
// without `edit` is read-only, with `why` saying so; that includes those whose writes the driver
// accepts and drops, since an edit that changes nothing would look like one that worked.
// `section` names the part of the page where a relation is shown and edited instead; `link`
// says what a relation's names are shown as links to ("storetypes" or "manager").

const storeType = [
  { name: 'name', edit: 'name' },
  { name: 'version', edit: 'text' },
  { name: 'type', why: 'follows from the plug-in' },
  { name: 'description', edit: 'text' },
  { name: 'alias', edit: 'text' },
  { name: 'filepath', edit: 'text' },
  { name: 'defaultconfiguration', edit: 'text' },
  { name: 'iconfile', edit: 'text' },
  { name: 'icon', why: 'comes from the plug-in module; iconfile says where' },
  { name: 'helpfile', edit: 'text' },
  { name: 'helpid', edit: 'text' },
  { name: 'guifilepath', edit: 'text' },
  { name: 'guiprogid', edit: 'text' },
  { name: 'guiclsid', edit: 'text' },
  { name: 'easypluginparam', edit: 'text' },
  { name: 'scriptfile', why: 'what the last reading of version or type loaded' },
  { name: 'importsupported', why: 'import is always supported' },
  { name: 'exportsupported', edit: 'flag' },
  { name: 'caching', edit: 'flag' },
  { name: 'filtercasesensitive', edit: 'flag' },
  { name: 'system', edit: 'flag' },
  { name: 'protected', edit: 'flag' },
  { name: 'editmode', edit: 'flag' },
  { name: 'refcount', edit: 'number' },
  { name: 'model', edit: 'choice', choices: ['PQM_1_0', 'Dynamic', 'undefined'] },
  { name: 'manager', why: 'there is one data store manager', link: 'manager' },
  { name: 'filefilters', section: 'filters' },
  { name: 'defaultfilefilter', section: 'filters' },
  { name: 'storedefinitions', section: 'stores' },
];

const store = [
  { name: 'name', edit: 'name' },
  { name: 'storetype', why: 'a store keeps its store type: delete it and create it again',
    link: 'storetypes' },
  { name: 'parameter', edit: 'text' },
  { name: 'protected', edit: 'flag' },
];

const manager = [
  { name: 'name', why: 'the data store manager cannot be changed' },
  { name: 'version', why: 'the data store manager cannot be changed' },
  { name: 'description', why: 'the data store manager cannot be changed' },
  { name: 'storetypes', why: 'every store type', link: 'storetypes' },
];

// The attribute descriptions of a kind: "storetypes", "stores" or "manager".
export function attributesOf(kind) {
  return { storetypes: storeType, stores: store, manager }[kind];
}

// Where a link to the instance `name` of `kind` ("storetypes", "stores" or "manager") leads.
export function addressOf(kind, name) {
  return kind === 'manager' ? '#/manager' : `#/${kind}/${encodeURIComponent(name)}`;
}

// A value as `zolcfg --json` gives it, as one line of text: a file filter by its extension and
// description, a list by its members, the icon by its size, an unreadable value (null) as
// "none".
export function valueText(value) {
  if (value === null || value === undefined) return 'none';
  if (Array.isArray(value)) return value.length === 0 ? 'none' : value.map(valueText).join(', ');
  if (typeof value === 'object') {
    if ('extension' in value) return `${value.extension} (${value.description})`;
    if ('size' in value) return `${value.size} bytes`;
    return JSON.stringify(value);
  }
  return String(value);
}
