// Loads the log's Table Schema with a Table Schema implementation and casts the given CSV file's
// records with it (records without quoted texts: each is split at its commas); prints one JSON line: whether the schema is valid, its errors, and per record
// the line number and the cast errors (none when the record conforms).
//   node cast_rows.js SCHEMA.json LOG.csv
const fs = require('node:fs');
const { Schema } = require('tableschema');

(async () => {
  const schema = await Schema.load(JSON.parse(fs.readFileSync(process.argv[2], 'utf8')));
  const lines = fs.readFileSync(process.argv[3], 'utf8').split('\n');
  const records = [];
  lines.forEach((line, index) => {
    if (index === 0 || line === '') return;
    let errors = [];
    try {
      schema.castRow(line.split(','));
    } catch (error) {
      errors = (error.errors || [error]).map((e) => e.message);
    }
    records.push({ line: index + 1, errors });
  });
  process.stdout.write(JSON.stringify({ valid: schema.valid, errors: schema.errors.map((e) => e.message), records }) + '\n');
})();
