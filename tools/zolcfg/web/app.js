// The page of `zolcfg serve`: the store types and the stores, each a list beside the one chosen,
// the data store manager, and export and import; kept up to date as the configuration files
// change.
import { h } from './dom.js';
import { announce, useStatusRegion } from './status.js';
import { startSession } from './api.js';
import { storeTypeList } from './storetypes.js';
import { storeTypeDetail } from './storetype.js';
import { storeList } from './stores.js';
import { storeDetail } from './store.js';
import { managerDetail } from './manager.js';
import { transferSection } from './transfer.js';
import { watchChanges } from './events.js';

const main = document.getElementById('main');
useStatusRegion(document.getElementById('status'));

// What the address after "#" names: "/storetypes/NAME", "/stores/NAME?storetype=S", "/manager",
// "/transfer".
function route() {
  const [path, query = ''] = location.hash.replace(/^#/, '').split('?');
  const [, section = 'storetypes', name = null] = path.split('/');
  const known = Object.hasOwn(views, section);
  return {
    section: known ? section : 'storetypes',
    name: known && name !== null && name !== '' ? decodeURIComponent(name) : null,
    query: new URLSearchParams(query),
  };
}

const refresh = () => scheduleRefresh();
// What stands beside a list while nothing of it is chosen.
const hint = (text) => h('section', { class: 'detail-pane hint' }, h('p', {}, text));
const views = {
  storetypes: { list: storeTypeList(), detail: storeTypeDetail({ changed: refresh }),
    back: h('a', { href: '#/storetypes', class: 'back' }, 'All store types'),
    hint: hint('Choose a store type from the list.') },
  stores: { list: storeList(), detail: storeDetail({ changed: refresh }),
    back: h('a', { href: '#/stores', class: 'back' }, 'All stores'),
    hint: hint('Choose a store from the list, or create one.') },
  manager: { list: null, detail: managerDetail() },
  transfer: { list: null, detail: transferSection() },
};

// Shows the section and instance the address names.
async function show() {
  const { section, name, query } = route();
  const view = views[section];
  for (const link of document.querySelectorAll('nav a')) {
    if (link.dataset.section === section) link.setAttribute('aria-current', 'page');
    else link.removeAttribute('aria-current');
  }
  const chosen = view.list === null || name !== null;
  main.className = `split ${chosen ? 'chosen' : ''} ${view.list === null ? 'single' : ''}`;
  const parts = (chosen ? [view.list?.element, view.back, view.detail.element]
    : [view.list.element, view.hint]).filter(Boolean);
  // Left in place when they are there already, so that the focus stays where it is.
  if (parts.length !== main.children.length || parts.some((part, i) => main.children[i] !== part)) {
    main.replaceChildren(...parts);
  }
  if (section === 'stores' && query.has('storetype')) view.list.preselect(query.get('storetype'));
  view.list?.select(name);
  await Promise.all([view.list?.load(), chosen ? view.detail.show(name ?? '') : null]);
  document.title = `${name !== null ? `${name} · ` : ''}zolcfg`;
  // A keyboard user whose chosen link is no longer on the screen (the narrow layout shows the
  // chosen one without its list) continues at the heading of what was chosen.
  const focused = document.activeElement;
  if (chosen && (focused === document.body || focused?.offsetParent === null)) view.detail.focus();
}

// Reads what is shown again. Requests that come while a reading runs are served by one more
// reading after it, so a burst of changes costs two readings, not one each.
let reading = null;
let again = false;
function scheduleRefresh() {
  if (reading !== null) {
    again = true;
    return;
  }
  const { section, name } = route();
  const view = views[section];
  reading = Promise.all([view.list?.load(), view.list === null || name !== null
    ? view.detail.refresh() : null]).finally(() => {
    reading = null;
    if (again) {
      again = false;
      scheduleRefresh();
    }
  });
}

function describeSession(session) {
  document.getElementById('session').replaceChildren(
    h('span', { class: 'folder', title: `${session.storetypesfile}\n${session.storesfile}` },
      session.dir),
    h('span', { class: session.env ? 'badge env' : 'badge',
      title: session.env ? 'store types and file filters can be created, store types deleted'
        : 'store types and file filters cannot be created, nor store types deleted' },
    session.env ? 'with --env' : 'without --env'));
}

async function start() {
  let session;
  try {
    session = await startSession();
  } catch (refused) {
    main.replaceChildren(h('p', { class: 'refusal', role: 'alert' }, refused.message,
      refused.status === 401 ? ': open the address zolcfg serve printed, with its token' : ''));
    return;
  }
  describeSession(session);
  document.getElementById('skip').addEventListener('click', (event) => {
    event.preventDefault();
    main.focus();
  });
  window.addEventListener('hashchange', show);
  const connection = document.getElementById('connection');
  watchChanges({
    changed: scheduleRefresh,
    lost: () => { connection.hidden = false; },
    back: () => {
      connection.hidden = true;
      announce('connected to zolcfg serve again');
      scheduleRefresh();
    },
  });
  await show();
}

start();
