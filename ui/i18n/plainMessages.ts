// Catalog texts are plain text with named placeholders ({count}, {version}, ...), nothing else.
// vue-i18n's own message syntax gives "|", "@", "{", "}" and "%" special meaning (plurals,
// linked messages, literals), so a catalog text that quotes the service (an e-mail address, a
// "A | B" title) could break or be mangled. This compiler reads only {name} and {0} as
// placeholders and keeps every other character as it is. It builds closures, never code from
// text, so it runs under a content security policy without 'unsafe-eval', and it lets the
// bundle drop vue-i18n's own message compiler.
import type { MessageCompiler, MessageContext } from 'vue-i18n';

type Piece = string | { readonly name: string };

const PLACEHOLDER = /\{([A-Za-z_][A-Za-z0-9_]*|\d+)\}/g;

/** Splits a catalog text into literal runs and placeholder names. */
export function parsePlainMessage(source: string): Piece[] {
  const pieces: Piece[] = [];
  let from = 0;
  for (const match of source.matchAll(PLACEHOLDER)) {
    if (match.index > from) pieces.push(source.slice(from, match.index));
    pieces.push({ name: match[1] });
    from = match.index + match[0].length;
  }
  if (from < source.length) pieces.push(source.slice(from));
  return pieces;
}

function valueOf(ctx: MessageContext, name: string): unknown {
  return /^\d+$/.test(name) ? ctx.list(Number(name)) : ctx.named(name);
}

/** A placeholder the caller gave no value for stays visible as written. */
function render(pieces: readonly Piece[], ctx: MessageContext): string {
  let text = '';
  for (const piece of pieces) {
    if (typeof piece === 'string') {
      text += piece;
    } else {
      const value = valueOf(ctx, piece.name);
      text += value === undefined || value === null ? `{${piece.name}}` : String(value);
    }
  }
  return text;
}

export const compilePlainMessage: MessageCompiler = (source) => {
  // Catalog entries are always text; anything else (a pre-built AST) is not ours.
  const pieces = typeof source === 'string' ? parsePlainMessage(source) : [];
  return (ctx: MessageContext) => render(pieces, ctx);
};
