// The JSON API of `zolcfg serve`. Every answer has the shape `zolcfg --json` prints; a refusal is
// thrown as a Refusal carrying the server's error object, whose `line` is the line zolcfg prints.

let token = '';

// A request the server (or the driver behind it) refused, or one that never got an answer.
export class Refusal extends Error {
  constructor(status, error) {
    super(error.line || `refused with HTTP status ${status}`);
    this.status = status;
    this.error = error;
  }

  // Whether what the request named does not exist (any more).
  get notFound() {
    return this.status === 404;
  }
}

const segment = encodeURIComponent;

// Sends a request; `body` is a value sent as JSON, or a text sent as it is (a JSON document the
// user chose).
async function request(method, path, body) {
  const headers = {};
  // A request that changes anything carries the token in a header, which a foreign page cannot
  // set on a request to this server.
  if (method !== 'GET') headers['X-Zolcfg-Token'] = token;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  let response;
  try {
    response = await fetch(path, {
      method,
      headers,
      body: body === undefined || typeof body === 'string' ? body : JSON.stringify(body),
      credentials: 'same-origin',
      cache: 'no-store',
    });
  } catch (failure) {
    throw new Refusal(0, { line: `zolcfg serve did not answer (${failure.message})` });
  }
  if (response.status === 204) return null;
  const text = await response.text();
  let answer;
  try {
    answer = text === '' ? null : JSON.parse(text);
  } catch {
    throw new Refusal(response.status, {
      line: `zolcfg serve answered ${method} ${path} with something that is not JSON`,
    });
  }
  if (!response.ok) {
    throw new Refusal(response.status, answer?.error ?? {
      line: `${method} ${path} was refused: HTTP ${response.status} ${response.statusText}`,
    });
  }
  return answer;
}

// The path of an instance: kind is "storetypes", "stores" or "manager" (which has no name).
function instancePath(kind, name) {
  return kind === 'manager' ? '/api/manager' : `/api/${kind}/${segment(name)}`;
}

// Reads the session and keeps its token for the requests that change anything.
export async function startSession() {
  const session = await request('GET', '/api/session');
  token = session.token;
  return session;
}

export const listStoreTypes = () => request('GET', '/api/storetypes');
export const showStoreType = (name) => request('GET', instancePath('storetypes', name));
export const listFilters = (storeType) =>
  request('GET', `${instancePath('storetypes', storeType)}/filters`);
export const listStores = () => request('GET', '/api/stores');
export const showStore = (name) => request('GET', instancePath('stores', name));
export const showManager = () => request('GET', '/api/manager');

// The address of a store type's icon (image/x-icon; 404 when it has none).
export const iconAddress = (storeType) => `${instancePath('storetypes', storeType)}/icon`;

// Writes one attribute from the text the command line takes; answers the new value.
export const setAttribute = (kind, name, attribute, value) =>
  request('PUT', `${instancePath(kind, name)}/attributes/${segment(attribute)}`, { value });

// Renames a store type or store; answers the object under its new name.
export const rename = (kind, name, newName) =>
  request('POST', `${instancePath(kind, name)}/rename`, { name: newName });

export const createStoreType = (name, plugin) =>
  request('POST', '/api/storetypes', { name, plugin, attributes: {} });
export const createStore = (name, storetype, parameter) =>
  request('POST', '/api/stores', { name, storetype, parameter });
export const createFilter = (storeType, extension, description, userdefined) =>
  request('POST', `${instancePath('storetypes', storeType)}/filters`,
    { extension, description, userdefined });

export const deleteStoreType = (name) => request('DELETE', instancePath('storetypes', name));
export const deleteStore = (name) => request('DELETE', instancePath('stores', name));
// A file filter is named by its extension and, since two may share one, its description.
export const deleteFilter = (storeType, extension, description) =>
  request('DELETE', `${instancePath('storetypes', storeType)}/filters/${segment(extension)}` +
    `?description=${segment(description)}`);

// The address of the whole configuration as one export document.
export const exportAddress = '/api/export';

// Imports the export document `text`: with `dryRun` only the plan, with `prune` deleting what the
// document does not hold. Answers {steps}; a document the check refuses is a Refusal whose
// error carries its `problems`.
export const importDocument = (text, { dryRun, prune }) => {
  const query = [dryRun ? 'dryrun=1' : null, prune ? 'prune=1' : null].filter(Boolean).join('&');
  return request('POST', `/api/import${query ? `?${query}` : ''}`, text);
};
