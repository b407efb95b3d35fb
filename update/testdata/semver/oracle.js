// Answers the version tests line by line: "cmp A B" with -1, 0 or 1 (precedence, build ignored),
// "valid S" with the version in standard form or "null".
const semver = require('semver');
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter((l) => l.length > 0);
const out = lines.map((line) => {
  const [op, a, b] = line.split(' ');
  if (op === 'cmp') return String(semver.compare(a, b));
  const v = semver.valid(a);
  return v === null ? 'null' : semver.parse(a).format() + (semver.parse(a).build.length ? '+' + semver.parse(a).build.join('.') : '');
});
process.stdout.write(out.join('\n') + '\n');
