// Validates metadata files against the metadata file's JSON Schema (2020-12) with ajv; prints one
// JSON line: whether the schema compiled, and per file whether it is valid and ajv's errors.
//   node validate_metadata.js SCHEMA.json FILE.json...
const fs = require('node:fs');
const Ajv2020 = require('ajv/dist/2020').default;

const ajv = new Ajv2020({ allErrors: true, strict: true });
const validate = ajv.compile(JSON.parse(fs.readFileSync(process.argv[2], 'utf8')));
const files = process.argv.slice(3).map((file) => {
  const valid = validate(JSON.parse(fs.readFileSync(file, 'utf8')));
  return { file, valid, errors: (validate.errors || []).map((e) => `${e.instancePath} ${e.message}`) };
});
process.stdout.write(JSON.stringify({ compiled: true, files }) + '\n');
