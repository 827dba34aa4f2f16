// Writes transcripts/NAME.txt for each dialogue: the screen rows of the Linux
// build's transcript for the dialogue's keys, given through a pipe, with the
// clock rows masked. Not a test: run it when a dialogue changes.
//   node platform/web/tests/make-transcripts.mjs build-test/machin-pi
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { maskClock } from './browser.mjs';
import { dialogues, stepBytes, transcriptRows } from './dialogues.mjs';

const program = process.argv[2];
if (!program) throw new Error('name the Linux build of machin-pi');
const here = path.dirname(fileURLToPath(import.meta.url));
for (const dialogue of dialogues) {
  const run = spawnSync(program, [], { input: stepBytes(dialogue.steps), encoding: 'latin1' });
  if (run.status !== (dialogue.status ?? 0)) {
    throw new Error(`${dialogue.name}: exit status ${run.status}, not ${dialogue.status ?? 0}`);
  }
  const rows = maskClock(transcriptRows(run.stdout));
  writeFileSync(path.join(here, 'transcripts', `${dialogue.name}.txt`), rows.join('\n') + '\n');
}
