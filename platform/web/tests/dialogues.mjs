// The dialogues that the page must show exactly as the Linux build's
// transcript shows them for the same keys: each case's keys, as a person
// gives them to the widget, and the bytes the widget sends for them, which
// make-transcripts.mjs pipes into the Linux build. The expected screens are
// in transcripts/, the clock rows masked.
//
// A step is text typed, {press: key}, {paste: text} (xterm.js sends a paste
// with its line ends as CR), or {input: bytes}: bytes handed to the widget as
// it hands on a key, all such steps in one go, so that they come while the
// program is busy.
export const dialogues = [
  {
    name: 'editing',
    what: 'title, prompt, echo, Backspace, Escape and an arrow ignored, then 20 places',
    steps: ['123', { press: 'Escape' }, '25', { press: 'Backspace' }, { press: 'ArrowUp' }, '0',
      { press: 'Enter' }],
  },
  { name: 'places-2158', what: '2158 places, through the scrollback', steps: ['2158', { press: 'Enter' }] },
  { name: 'refused-2159', what: '2159 refused, then 5 places', steps: ['2159', { press: 'Enter' }, '5', { press: 'Enter' }] },
  {
    name: 'typed-ahead',
    what: 'keys sent right after Enter on 2158, without waiting, kept for the next prompt',
    steps: [{ input: ['2', '1', '5', '8', '\r', '7', '\r'] }],
  },
  { name: 'paste', what: 'a paste of many lines read as lines typed', steps: [{ paste: '3\n\n  4\n6\n' }] },
  {
    name: 'malformed',
    what: 'a malformed N: error 106 with its message',
    steps: ['12x', { press: 'Enter' }],
    status: 106,
  },
];

const keyBytes = { Enter: '\r', Backspace: '\x7f', Escape: '\x1b', ArrowUp: '\x1b[A' };

// The bytes the widget sends for the steps.
export function stepBytes(steps) {
  return steps
    .map((step) => {
      if (typeof step === 'string') return step;
      if (step.press) return keyBytes[step.press];
      if (step.paste) return step.paste.replace(/\r?\n/g, '\r');
      return step.input.join('');
    })
    .join('');
}

// The screen's rows for a transcript: what a terminal shows for the bytes,
// with '\b' one column back and every other byte at the cursor.
export function transcriptRows(text) {
  const rows = [[]];
  let column = 0;
  for (const ch of text) {
    if (ch === '\n') {
      rows.push([]);
      column = 0;
    } else if (ch === '\b') {
      if (column > 0) column--;
    } else {
      rows[rows.length - 1][column++] = ch;
    }
  }
  const lines = rows.map((row) => Array.from(row, (ch) => ch ?? ' ').join('').trimEnd());
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}
