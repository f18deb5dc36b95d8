// A run as a link: the page's address, then "#run=" and the demo's text
// compressed with raw DEFLATE (RFC 1951) and written in base64url (RFC 4648,
// section 5) without padding; `rungs --link FILE` makes the same links. The
// page plays the run of such a link (page.js asks readRunLink), and offers
// every run that ends in it as one ("Share this run", under the picture), as
// it does each saved score's replay.
//   window.RungsShare.readRunLink(data)  the demo's bytes, or an Error that
//                                        says what is wrong with the link
//   window.RungsShare.makeRunLink(text)  the link of a demo's text
//   window.RungsShare.offer(text)        shows the share line for a run
// Nothing of a link is ever put into the page as HTML: its demo goes to the
// program as a file, and the program's complaints are shown as text.
'use strict';

window.RungsShare = (function () {
  // The longest demo a link may carry, inflated: the program's bound
  // (tables.js); a link that inflates to more is refused as soon as it
  // passes it (see inflate).
  const maxBytes = RungsTables.runLinkMaxBytes;
  // A link's longest fragment: the bound's demo compresses far below this.
  const maxLetters = 4 << 20;

  function base64UrlBytes(data) {
    if (data.length > maxLetters) throw new Error('the link is too long');
    if (!/^[A-Za-z0-9_-]*$/.test(data) || data.length % 4 === 1) {
      throw new Error('the link is not base64url text');
    }
    const binary = atob(data.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((data.length + 3) % 4));
    return Uint8Array.from(binary, (letter) => letter.charCodeAt(0));
  }

  function base64Url(bytes) {
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // The link's bytes handed to the inflater at a time. Deflate makes at most
  // about 1,032 bytes of one, and the inflater inflates a piece only when
  // its output is read: no more than a piece's worth is ever inflated past
  // the bound, however the link was made.
  const pieceBytes = 256;

  // Inflates the bytes of a link; throws as soon as they come to more than
  // maxBytes (a small link can inflate to gigabytes).
  async function inflate(bytes) {
    const inflater = new DecompressionStream('deflate-raw');
    const writer = inflater.writable.getWriter();
    const reader = inflater.readable.getReader();
    (async () => {
      for (let at = 0; at < bytes.length; at += pieceBytes) {
        await writer.write(bytes.subarray(at, at + pieceBytes));
      }
      await writer.close();
    })().catch(() => {}); // a fault of the bytes comes out of the reader too
    const pieces = [];
    let size = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
        if (size > maxBytes) {
          reader.cancel().catch(() => {});
          throw new RangeError('the link holds more than ' + maxBytes + ' bytes of demo');
        }
        pieces.push(value);
      }
    } catch (error) {
      if (error instanceof RangeError) throw new Error(error.message);
      throw new Error('the link is not a compressed demo');
    }
    const text = new Uint8Array(size);
    let at = 0;
    for (const piece of pieces) {
      text.set(piece, at);
      at += piece.length;
    }
    return text;
  }

  async function readRunLink(data) {
    if (data === '') throw new Error('the link holds no run');
    if (typeof DecompressionStream === 'undefined') {
      throw new Error('this browser cannot read a run\'s link (it has no DecompressionStream)');
    }
    const text = await inflate(base64UrlBytes(data));
    if (text.length === 0) throw new Error('the link holds no run');
    return text;
  }

  async function makeRunLink(text) {
    const packed = await new Response(
      new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw')),
    ).arrayBuffer();
    return location.href.split('?')[0].split('#')[0] + '#run=' + base64Url(new Uint8Array(packed));
  }

  // --- The share line under the picture.

  const line = document.getElementById('share-line');
  const shareButton = document.getElementById('share-run');
  const sheetButton = document.getElementById('share-sheet');
  const dareButton = document.getElementById('share-dare');
  const field = document.getElementById('share-link');
  const note = document.getElementById('share-note');
  let link = '';

  // The run's link, or its dare ("beat this": #ghost=, a game against it).
  async function copy(dare = false) {
    const copied = dare ? link.replace('#run=', '#ghost=') : link;
    field.hidden = false;
    field.value = copied;
    try {
      await navigator.clipboard.writeText(copied);
      note.textContent = 'Link copied.';
    } catch (error) {
      // No clipboard (an insecure page, a refusal): the link to copy by hand.
      field.focus();
      field.select();
      note.textContent = 'Copy the link from the field.';
    }
  }

  async function shareSheet() {
    try {
      await navigator.share({ title: 'Rungs', text: 'A run of Rungs', url: link });
    } catch (error) {
      if (error.name !== 'AbortError') copy();
    }
  }

  if (line) {
    shareButton.addEventListener('click', () => {
      shareButton.blur();
      copy();
    });
    dareButton.addEventListener('click', () => {
      dareButton.blur();
      copy(true);
    });
    if (navigator.share) {
      sheetButton.hidden = false;
      sheetButton.addEventListener('click', () => {
        sheetButton.blur();
        shareSheet();
      });
    }
  }

  // Shows the line for the run `text` (a demo), its link made now.
  async function offer(text, what) {
    if (!line) return;
    try {
      link = await makeRunLink(text);
    } catch (error) {
      return; // a browser without the compressor: nothing to offer
    }
    window.rungsRunLink = link;
    shareButton.textContent = what || 'Share this run';
    field.hidden = true;
    field.value = link;
    note.textContent = '';
    if (line.hidden) {
      line.hidden = false;
      window.dispatchEvent(new Event('resize'));
    }
  }

  // Offers the run `text` and copies its link at once (a saved score's).
  async function share(text, what) {
    await offer(text, what);
    if (link) copy();
  }

  return { readRunLink: readRunLink, makeRunLink: makeRunLink, offer: offer, share: share };
})();
