// Runs SQL statements through DuckDB and prints the last one's rows as JSON lines, numbers as
// their shortest round-trip text (NaN and the infinities by name), so the caller compares exactly.
//   node run_query.mjs FILE.sql
import { DuckDBInstance } from '@duckdb/node-api';
import fs from 'node:fs';

const statements = fs.readFileSync(process.argv[2], 'utf8').split(/;\s*\n/).filter((s) => s.trim());
const connection = await (await DuckDBInstance.create(':memory:')).connect();
for (const statement of statements.slice(0, -1)) await connection.run(statement);
const reader = await connection.runAndReadAll(statements.at(-1));
const names = reader.columnNames();
// DuckDB's own values (timestamps, intervals) as their text.
const text = (value) => (typeof value === 'number' && !Number.isFinite(value) ? String(value)
  : typeof value === 'bigint' ? Number(value)
    : value !== null && typeof value === 'object' && !Array.isArray(value) ? String(value) : value);
for (const row of reader.getRows()) {
  process.stdout.write(JSON.stringify(Object.fromEntries(names.map((n, i) => [n, text(row[i])]))) + '\n');
}
