// A long list keeps only the cards near view in its document; far from view a block of cards is
// an empty box of its height. These read the whole list by scrolling its pane through. The
// expressions run in Chromium (page.evaluate) and, awaited, in the real window alike.

/**
 * An expression for what `readBlock` (the source of a function of a drawn block element) reads
 * from each block of the list in the pane `paneSelector`, in the blocks' order: the pane is
 * scrolled from its start a view at a time, up to a view short of its end (where it stays), and
 * each block is read while drawn. Throws if a block was never drawn.
 */
export function eachBlock(paneSelector, readBlock) {
  return `(async () => {
    const pane = document.querySelector(${JSON.stringify(paneSelector)});
    const read = ${readBlock};
    const blocks = new Map();
    const frame = () => new Promise(requestAnimationFrame);
    // A view short of the end: there the list would ask for its next page, and the blocks of the
    // last view are drawn from a view away (the last block always is).
    const end = Math.max(0, pane.scrollHeight - 2 * pane.clientHeight);
    for (let top = 0; ; top = Math.min(top + pane.clientHeight, end)) {
      // At once: the pane scrolls smoothly otherwise.
      pane.scrollTo({ top, behavior: 'instant' });
      // The blocks coming near the view are drawn a frame or two later.
      for (let wait = 0; wait < 4; wait += 1) await frame();
      for (const block of pane.querySelectorAll('.list-block')) {
        if (block.childElementCount) blocks.set(Number(block.dataset.block), read(block));
      }
      if (top === end) break;
    }
    const count = pane.querySelectorAll('.list-block').length;
    const missing = Array.from({ length: count }, (_, index) => index).filter((index) => !blocks.has(index));
    if (missing.length) throw new Error('blocks never drawn: ' + missing.join(', '));
    return Array.from({ length: count }, (_, index) => blocks.get(index));
  })()`;
}

/**
 * An expression for the ids (attribute `idAttribute` of each card) of every card of the list in
 * the pane `paneSelector`, in order (see eachBlock).
 */
export function listedIds(paneSelector, idAttribute) {
  const attribute = JSON.stringify(idAttribute);
  return `${eachBlock(
    paneSelector,
    `(block) => Array.from(block.querySelectorAll('[' + ${attribute} + ']'), (card) => card.getAttribute(${attribute}))`,
  )}.then((blocks) => blocks.flat())`;
}
