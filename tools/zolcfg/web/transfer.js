// The whole configuration as one document: its export, and the import of a document, previewed
// first as the plan of its steps.
import { h, refusalSlot, uniqueId } from './dom.js';
import { announce } from './status.js';
import * as api from './api.js';

// One step of an import plan much as `zolcfg import --dry-run` prints it: "+" creates, "~" sets
// (from the old value, where there is one, to the new), "-" deletes.
function stepLine(step) {
  const sign = { create: '+', set: '~', delete: '-' }[step.action] ?? step.action;
  const shown = (value) => JSON.stringify(value ?? null);
  let text = `${step.kind} ${shown(step.name)}`;
  if (step.action === 'set') {
    const from = step.from === undefined || step.from === null ? '' : `${shown(step.from)} -> `;
    text += ` ${step.attribute}: ${from}${shown(step.to)}`;
  }
  return h('li', { class: `step step-${step.action}` }, h('code', {}, sign), ` ${text}`);
}

const stepCount = (steps) => `${steps.length} ${steps.length === 1 ? 'step' : 'steps'}`;

// The section, shaped like the panes of detail.js: {element, show(), refresh(), focus()}; it
// reads nothing by itself, so showing and refreshing it do nothing.
export function transferSection() {
  const fileId = uniqueId('import-file');
  const pruneId = uniqueId('import-prune');
  const file = h('input', { type: 'file', id: fileId, accept: '.json,application/json' });
  const prune = h('input', { type: 'checkbox', id: pruneId });
  const preview = h('button', { type: 'submit' }, 'Preview');
  const apply = h('button', { type: 'button', disabled: true }, 'Import');
  const refusal = refusalSlot(file);
  const problems = h('ul', { class: 'problems' });
  const planHeading = h('h4', { hidden: true });
  const plan = h('ul', { class: 'plan' });
  // The document and options the shown plan belongs to; Import sends exactly these.
  let previewed = null;

  const fail = (refused) => {
    refusal.show(refused);
    problems.replaceChildren(...(refused.error?.problems ?? []).map((problem) =>
      h('li', {}, h('code', {}, problem.pointer), `: ${problem.problem}`)));
  };
  const showSteps = (heading, steps) => {
    planHeading.hidden = false;
    planHeading.textContent = heading;
    plan.replaceChildren(...(steps.length === 0
      ? [h('li', { class: 'empty' }, 'Nothing to change: the configuration matches the document.')]
      : steps.map(stepLine)));
  };
  const clear = () => {
    refusal.clear();
    problems.replaceChildren();
    planHeading.hidden = true;
    plan.replaceChildren();
    apply.disabled = true;
    previewed = null;
  };
  file.addEventListener('change', clear);
  prune.addEventListener('change', clear);

  const form = h('form', { class: 'create', 'aria-label': 'import a document',
    onsubmit: async (event) => {
      event.preventDefault();
      clear();
      const chosen = file.files[0];
      if (!chosen) {
        fail({ message: 'choose an export document first' });
        return;
      }
      const text = await chosen.text();
      const options = { dryRun: true, prune: prune.checked };
      try {
        const { steps } = await api.importDocument(text, options);
        showSteps(`Plan: ${stepCount(steps)}`, steps);
        previewed = { text, prune: options.prune };
        apply.disabled = steps.length === 0;
        announce(`the plan has ${stepCount(steps)}`);
      } catch (refused) {
        fail(refused);
      }
    } },
  h('label', { for: fileId }, 'Export document'), file,
  h('span', { class: 'check' }, prune,
    h('label', { for: pruneId }, 'also delete what the document does not hold (--prune)')),
  h('div', { class: 'row-actions' }, preview, apply),
  refusal.element, problems, planHeading, plan);

  apply.addEventListener('click', async () => {
    if (previewed === null) return;
    const { text, prune: pruning } = previewed;
    clear();
    try {
      const { steps } = await api.importDocument(text, { dryRun: false, prune: pruning });
      showSteps(`Imported: ${stepCount(steps)}`, steps);
      announce('the document was imported');
    } catch (refused) {
      fail(refused);
    }
  });

  const element = h('section', { class: 'card', 'aria-labelledby': 'transfer-heading' },
    h('h2', { id: 'transfer-heading', tabindex: -1 }, 'Export and import'),
    h('p', {}, h('a', { href: api.exportAddress, download: 'zolcfg-export.json' },
      'Download the configuration'), ' as one document, as zolcfg export writes it.'),
    h('h3', {}, 'Import'),
    h('p', { class: 'meta' }, 'Preview shows the plan and changes nothing; Import then makes the ' +
      'configuration match the document in one step, or changes nothing when the driver ' +
      'refuses a step.'),
    form);
  return {
    element,
    show: async () => {},
    refresh: async () => {},
    focus: () => element.querySelector('h2').focus(),
  };
}
