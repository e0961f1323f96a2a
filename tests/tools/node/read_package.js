// Reads a Data Package with the npm implementation `datapackage` and prints one JSON line: whether
// the descriptor is valid, and per resource its header, its empty lines and every record cast by
// the resource's schema (NaN and the infinities by name, so the caller compares exactly).
//   node read_package.js DIR/datapackage.json
//
// Two departures of this release from the standard are worked around, and only they:
// - It passes no dialect property whose value is false on to its CSV parser, which trims the
//   leading spaces of every unquoted field (ltrim) whatever skipInitialSpace says; the light
//   texts begin with two spaces. The records are read again with ltrim off; `trimmedAsIs` counts
//   the fields the release as it stands changes.
// - It casts the row of an empty line (one empty cell) like a record and fails; an empty line
//   stands for a reported object that is no car instance. Rows of exactly one empty cell are set
//   aside (`emptyLines`) and every other row is cast with the resource's own schema.
const { Package } = require('datapackage');

const plain = (value) => (typeof value === 'number' && !Number.isFinite(value) ? String(value) : value);

(async () => {
  const dataPackage = await Package.load(process.argv[2]);
  const out = { valid: dataPackage.valid, errors: dataPackage.errors.map((e) => e.message), resources: [] };
  for (const resource of dataPackage.resources) {
    const asIs = await resource.table.read({ cast: false });
    resource.table._parserOptions.ltrim = false;
    const rows = await resource.table.read({ cast: false });
    let trimmedAsIs = 0;
    rows.forEach((row, i) => row.forEach((cell, j) => { if (asIs[i][j] !== cell) trimmedAsIs += 1; }));
    const entry = { name: resource.name, path: resource.descriptor.path, metadataFile: resource.descriptor.metadataFile,
      headers: resource.table.headers, trimmedAsIs, emptyLines: 0, records: [], errors: [] };
    const { schema } = resource.table;
    for (const row of rows) {
      if (row.length === 1 && row[0] === '') {
        entry.emptyLines += 1;
        continue;
      }
      try {
        entry.records.push(schema.castRow(row, { failFast: false }).map(plain));
      } catch (error) {
        entry.errors.push((error.errors || [error]).map((e) => e.message).join('; '));
      }
    }
    out.resources.push(entry);
  }
  process.stdout.write(`${JSON.stringify(out)}\n`);
})().catch((error) => {
  process.stderr.write(`${error.stack || error}\n`);
  process.exit(1);
});
