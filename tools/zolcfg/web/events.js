// The server's change events: it tells the page within two seconds when either configuration
// file changed, whoever changed it.

// Subscribes to /api/events. `changed(files)` gets the files named ("storetypes", "stores");
// `lost()` is called when the connection breaks and `back()` when it is made again (the browser
// reconnects by itself), since changes may have been missed in between.
export function watchChanges({ changed, lost, back }) {
  const source = new EventSource('/api/events');
  let broken = false;
  source.addEventListener('changed', (event) => {
    let files = [];
    try {
      files = JSON.parse(event.data).files ?? [];
    } catch {
      // An event whose data cannot be read still says that something changed.
    }
    changed(files);
  });
  source.addEventListener('error', () => {
    if (broken) return;
    broken = true;
    lost();
  });
  source.addEventListener('open', () => {
    if (!broken) return;
    broken = false;
    back();
  });
  return source;
}
