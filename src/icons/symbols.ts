// The named line drawings the client draws icons from, keyed by the dotted symbol names the
// service also speaks. Each value is the inner markup of a 24-unit square; the drawing component
// supplies stroke, width, caps and joins, so a glyph takes the colour of the text around it.

const PAGE = '<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5"/>';
const HANDSET = "M4.5 7h3l1 3-1.5 1a8 8 0 0 0 4 4l1-1.5 3 1v3a1.5 1.5 0 0 1-1.5 1.5A13 13 0 0 1 3 8.5 1.5 1.5 0 0 1 4.5 7z";
const DOLLAR = "M15 8.5c-.6-.9-1.7-1.5-3-1.5-1.7 0-3 .9-3 2.3 0 3.2 6 1.8 6 5 0 1.4-1.3 2.4-3 2.4-1.4 0-2.5-.6-3.1-1.6M12 5.5v13";
const HEAD = "M9 21v-3H6.5A1.5 1.5 0 0 1 5 16.5V14l-1.5-.5L5 10.5V10a7 7 0 0 1 14 0c0 2.6-1 4.6-3 6v5";
const HEXAGON = "m12 2.5 8.2 4.75v9.5L12 21.5l-8.2-4.75v-9.5z";
const SHIELD = "M12 3 4.5 6v6c0 4.5 3.2 7.7 7.5 9 4.3-1.3 7.5-4.5 7.5-9V6z";
const FLASK = "M9.5 3h5M10 3v6l-5.5 9.5A1.7 1.7 0 0 0 6 21h12a1.7 1.7 0 0 0 1.5-2.5L14 9V3";

export const ICON_SYMBOLS: Record<string, string> = {
  "chevron.down": '<path d="m6 9 6 6 6-6"/>',
  "chevron.left": '<path d="m15 6-6 6 6 6"/>',
  "chevron.right": '<path d="m9 6 6 6-6 6"/>',
  "chevron.left.forwardslash.chevron.right": '<path d="m8 7-5 5 5 5M16 7l5 5-5 5M14 4l-4 16"/>',
  terminal: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="m7 9 3 3-3 3M12 15h5"/>',
  "server.rack":
    '<rect x="3" y="4" width="18" height="7" rx="1.5"/><rect x="3" y="13" width="18" height="7" rx="1.5"/><path d="M7 7.5h.01M7 16.5h.01M11 7.5h6M11 16.5h6"/>',
  "doc.text": `${PAGE}<path d="M9 13h6M9 17h6"/>`,
  doc: PAGE,
  "arrow.triangle.branch":
    '<circle cx="6" cy="5" r="2"/><circle cx="6" cy="19" r="2"/><circle cx="18" cy="7" r="2"/><path d="M6 7v10M18 9c0 5-12 3-12 8"/>',
  "apple.logo": '<path d="M12 7.5c-2-1.5-6.5-1-6.5 4 0 4 3 9.5 6.5 8.5 3.5 1 6.5-4.5 6.5-8.5 0-5-4.5-5.5-6.5-4z"/><path d="M12 7.5c0-2 1-3.5 3-4.5"/>',
  iphone: '<rect x="7" y="2.5" width="10" height="19" rx="2.5"/><path d="M11 18.5h2"/>',
  ipad: '<rect x="4" y="3" width="16" height="18" rx="2.5"/><path d="M11 18h2"/>',
  macwindow: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 8.5h18M6 6.3h.01M8.5 6.3h.01M11 6.3h.01"/>',
  "rectangle.3.group":
    '<rect x="3" y="4" width="18" height="6" rx="1.5"/><rect x="3" y="14" width="8" height="6" rx="1.5"/><rect x="13" y="14" width="8" height="6" rx="1.5"/>',
  desktopcomputer: '<rect x="3" y="4" width="18" height="12" rx="1.5"/><path d="M12 16v4M8 20h8"/>',
  "chart.bar": '<path d="M4 20h16M7 20v-6M12 20V8M17 20v-9"/>',
  "chart.line.uptrend.xyaxis": '<path d="M4 4v16h16"/><path d="m7 15 4-4 3 3 5-6"/>',
  "chart.pie": '<path d="M12 3a9 9 0 1 0 9 9h-9z"/><path d="M15 3.5A9 9 0 0 1 20.5 9H15z"/>',
  tablecells: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 9.5h18M3 15h18M9 4v16M15 4v16"/>',
  cylinder: '<ellipse cx="12" cy="6" rx="7" ry="3"/><path d="M5 6v12c0 1.7 3.1 3 7 3s7-1.3 7-3V6"/>',
  envelope: '<rect x="3" y="5" width="18" height="14" rx="2"/><path d="m3.5 6.5 8.5 6.5 8.5-6.5"/>',
  paperplane: '<path d="M21 3 3 10.5l7 3 3 7.5z"/><path d="m10 13.5 11-10.5"/>',
  "bubble.left":
    '<path d="M20 11.5c0 4.1-3.6 7.5-8 7.5-1.2 0-2.3-.2-3.3-.6L4 20l1.2-3.7C4.4 14.9 4 13.3 4 11.5 4 7.4 7.6 4 12 4s8 3.4 8 7.5z"/>',
  number: '<path d="M9.5 4 7.5 20M16.5 4l-2 16M4.5 9h15.5M4 15h15.5"/>',
  phone: '<path d="M5 4h3.5l1.5 4-2 1.5a11 11 0 0 0 6.5 6.5l1.5-2 4 1.5V19a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2z"/>',
  video: '<rect x="3" y="6" width="13" height="12" rx="2"/><path d="m16 10 5-3v10l-5-3z"/>',
  "checkmark.circle": '<circle cx="12" cy="12" r="9"/><path d="m8 12 3 3 5-6"/>',
  "xmark.circle": '<circle cx="12" cy="12" r="9"/><path d="m9 9 6 6M15 9l-6 6"/>',
  "exclamationmark.circle": '<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5M12 16.5h.01"/>',
  "exclamationmark.triangle.fill":
    '<path d="M10.3 4.2 2.6 18a2 2 0 0 0 1.7 3h15.4a2 2 0 0 0 1.7-3L13.7 4.2a2 2 0 0 0-3.4 0z"/><path d="M12 9.5v4M12 17h.01"/>',
  "bubble.left.and.bubble.right":
    '<path d="M15 9.5c0 3-2.9 5.5-6.5 5.5-.9 0-1.8-.2-2.6-.5L3 15.5l.9-2.6A5.2 5.2 0 0 1 2 9.5C2 6.5 4.9 4 8.5 4S15 6.5 15 9.5z"/><path d="M17.5 8.6c2.6.7 4.5 2.8 4.5 5.4 0 1.3-.5 2.5-1.3 3.4l.8 2.6-2.9-1a7 7 0 0 1-6.6-.6"/>',
  megaphone: '<path d="M3 10v4a1 1 0 0 0 1 1h3l9 5V4L7 9H4a1 1 0 0 0-1 1z"/><path d="m7 15 1.5 5h3L10 16.5M19 9.5a3 3 0 0 1 0 5"/>',
  bell: '<path d="M6 16v-5a6 6 0 0 1 12 0v5l2 2H4z"/><path d="M10 20.5a2 2 0 0 0 4 0"/>',
  cube: '<path d="m12 2.5 8.5 4.75v9.5L12 21.5l-8.5-4.75v-9.5z"/><path d="m3.5 7.25 8.5 4.75 8.5-4.75M12 12v9.5"/>',
  folder: '<path d="M3 6.5A1.5 1.5 0 0 1 4.5 5h4.3l2 2.5h8.7A1.5 1.5 0 0 1 21 9v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z"/>',
  pin: '<path d="M12 16v6M8 3h8l-1 6 3 4v3H6v-3l3-4z"/>',
  "pin.fill": '<path d="M8 3h8l-1 6 3 4v3H6v-3l3-4z" fill="currentColor"/><path d="M12 16v6"/>',
  briefcase: '<rect x="3" y="7" width="18" height="13" rx="2"/><path d="M9 7V5a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v2M3 12.5h18"/>',
  shippingbox: '<path d="M3.5 7.5 12 3l8.5 4.5v9L12 21l-8.5-4.5z"/><path d="m3.5 7.5 8.5 4.5 8.5-4.5M12 12v9M7.75 5.25l8.5 4.5"/>',
  "arrow.up.bin.fill": '<path d="M4 9h16l-1.2 10.2a2 2 0 0 1-2 1.8H7.2a2 2 0 0 1-2-1.8z"/><path d="M12 17v-6M9.5 13.5 12 11l2.5 2.5M3 6h18"/>',
  star: '<path d="m12 3 2.7 5.6 6.1.8-4.5 4.2 1.1 6.1L12 16.8l-5.4 2.9 1.1-6.1-4.5-4.2 6.1-.8z"/>',
  "heart.fill": '<path d="M12 20s-8-4.6-8-10.3A4.4 4.4 0 0 1 12 7a4.4 4.4 0 0 1 8 2.7C20 15.4 12 20 12 20z"/>',
  "flag.fill": '<path d="M5 21V4M5 4h12l-2.5 4.5L17 13H5"/>',
  bolt: '<path d="M13 2 4 14h7l-1 8 9-12h-7z"/>',
  "bolt.horizontal": '<path d="M2 12.5 9.5 6v4H22l-7.5 8v-4H2z" fill="currentColor"/>',
  flame:
    '<path d="M12 21c-3.9 0-7-2.7-7-6.5 0-3.1 2-5 3.5-6.5.3 1.8 1.2 3 2.5 3.5C11 8.5 12 5.5 14.5 3c.3 3 1.8 4.8 3 6.3a7.6 7.6 0 0 1 1.5 5.2c0 3.8-3.1 6.5-7 6.5z"/>',
  diamond: '<path d="M12 3 21 12 12 21 3 12z"/>',
  "diamond.fill": '<path d="M12 4 20 12 12 20 4 12z" fill="currentColor"/>',
  airplane:
    '<path d="M10.5 4.5a1.5 1.5 0 0 1 3 0V9l7.5 4.5v2l-7.5-2V18l2 1.5V21L12 20l-3.5 1v-1.5l2-1.5v-4.5l-7.5 2v-2L10.5 9z"/>',
  "map.fill": '<path d="M3 6.5 9 4l6 2.5L21 4v13.5L15 20l-6-2.5L3 20z"/><path d="M9 4v13.5M15 6.5V20"/>',
  "mappin.circle.fill":
    '<circle cx="12" cy="12" r="9"/><path d="M12 17s-3.5-3.2-3.5-6a3.5 3.5 0 0 1 7 0c0 2.8-3.5 6-3.5 6z"/><circle cx="12" cy="11" r="1"/>',
  "building.2.fill": '<path d="M3 21V8l7-3v16M10 21V3l11 4v14M2 21h20"/><path d="M13 9h5M13 13h5M13 17h5M5.5 11h2M5.5 15h2"/>',
  building: '<rect x="5" y="3" width="14" height="18" rx="1"/><path d="M9 7h2M13 7h2M9 11h2M13 11h2M9 15h2M13 15h2M10.5 21v-3h3v3"/>',
  "building.columns.fill": '<path d="M3 9.5 12 4l9 5.5z"/><path d="M6 10v8M12 10v8M18 10v8M3 21h18M4 18h16"/>',
  leaf: '<path d="M5 19c0-8 5-14 15-14 0 10-6 15-13 15"/><path d="M5 19c3-4 6-7 10-9"/>',
  "cup.and.saucer": '<path d="M5 8h11v5a5 5 0 0 1-5 5h-1a5 5 0 0 1-5-5z"/><path d="M16 9.5h1.5a2.5 2.5 0 0 1 0 5H16M3 21h16"/>',
  "fork.knife": '<path d="M7 3v18M4.5 3v5a2.5 2.5 0 0 0 5 0V3M17 21V3c-2 1-3 3.5-3 7h3"/>',
  globe: '<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3c2.5 2.7 3.8 5.7 3.8 9s-1.3 6.3-3.8 9c-2.5-2.7-3.8-5.7-3.8-9S9.5 5.7 12 3z"/>',
  "sun.max":
    '<circle cx="12" cy="12" r="4"/><path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4"/>',
  moon: '<path d="M20 14.5A8.5 8.5 0 0 1 9.5 4a8.5 8.5 0 1 0 10.5 10.5z"/>',
  "moon.stars": '<path d="M17 15.5A7.5 7.5 0 0 1 8.5 5a7.5 7.5 0 1 0 8.5 10.5z"/><path d="M17 3v4M15 5h4M20.5 9.5v2M19.5 10.5h2"/>',
  "water.waves":
    '<path d="M3 8c1.5-1.3 3-1.3 4.5 0s3 1.3 4.5 0 3-1.3 4.5 0 3 1.3 4.5 0M3 13c1.5-1.3 3-1.3 4.5 0s3 1.3 4.5 0 3-1.3 4.5 0 3 1.3 4.5 0M3 18c1.5-1.3 3-1.3 4.5 0s3 1.3 4.5 0 3-1.3 4.5 0 3 1.3 4.5 0"/>',
  wind: '<path d="M3 9h11a3 3 0 1 0-3-3M3 14h15a3 3 0 1 1-3 3M3 19h6"/>',
  "pawprint.fill":
    '<circle cx="7" cy="10" r="1.8"/><circle cx="10.5" cy="6" r="1.8"/><circle cx="15" cy="6.5" r="1.8"/><circle cx="18" cy="10.5" r="1.8"/><path d="M12.5 12c-3 0-5.5 4-5.5 6.3 0 1.5 1.5 2.2 3 1.7 1.6-.5 3.4-.5 5 0 1.5.5 3-.2 3-1.7 0-2.3-2.5-6.3-5.5-6.3z"/>',
  hare: '<path d="M5 18c0-4 3-7 7-7h2c3 0 5 2 5 4.5 0 1.5-1 2.5-2.5 2.5H8M14 11 11.5 3.5C13 3 14.5 5 15 8M16 11.5 16.5 4c1.5.3 2 3 1.5 7M5 18l-2 1M17 15h.01"/>',
  "film.fill":
    '<rect x="4" y="3" width="16" height="18" rx="2"/><path d="M8 3v18M16 3v18M4 8h4M4 12h4M4 16h4M16 8h4M16 12h4M16 16h4"/>',
  "popcorn.fill":
    '<path d="M6 10h12l-1.8 10.2a1 1 0 0 1-1 .8H8.8a1 1 0 0 1-1-.8z"/><path d="m10 10 .5 11M14 10l-.5 11M6 10a2.5 2.5 0 0 1 1-4.5 3 3 0 0 1 5-2 3 3 0 0 1 5 2 2.5 2.5 0 0 1 1 4.5"/>',
  "music.note": '<path d="M12 17.5V4l6 2.5"/><circle cx="9" cy="17.5" r="3"/>',
  "cart.fill":
    '<path d="M2.5 3.5H5l2.5 11.5h11l2-8H6M7 11h13"/><circle cx="9" cy="19.5" r="1.6"/><circle cx="17.5" cy="19.5" r="1.6"/>',
  "bag.fill": '<path d="M5 8h14l-1 12.5a1 1 0 0 1-1 .5H7a1 1 0 0 1-1-.5z"/><path d="M9 10V6.5a3 3 0 0 1 6 0V10"/>',
  "dollarsign.circle.fill": `<circle cx="12" cy="12" r="9"/><path d="${DOLLAR}"/>`,
  banknote: '<rect x="2.5" y="6" width="19" height="12" rx="1.5"/><circle cx="12" cy="12" r="2.5"/><path d="M6 9.5v5M18 9.5v5"/>',
  "chart.line.uptrend.xyaxis.circle": '<circle cx="12" cy="12" r="9"/><path d="m7 15 3-3 2.5 2.5L17 9.5M14 9.5h3v3"/>',
  house: '<path d="M4 10.5 12 4l8 6.5V20a1 1 0 0 1-1 1h-4.5v-6h-5v6H5a1 1 0 0 1-1-1z"/>',
  "bed.double.fill": '<path d="M3 19V6M3 14h18v5M21 14v-2.5A2.5 2.5 0 0 0 18.5 9H11v5"/><circle cx="7" cy="11" r="2"/>',
  "flask.fill": `<path d="${FLASK}"/><path d="M6.8 15h10.4"/>`,
  atom: '<circle cx="12" cy="12" r="1.5"/><ellipse cx="12" cy="12" rx="9.5" ry="3.8"/><ellipse cx="12" cy="12" rx="9.5" ry="3.8" transform="rotate(60 12 12)"/><ellipse cx="12" cy="12" rx="9.5" ry="3.8" transform="rotate(120 12 12)"/>',
  microscope: '<path d="M6 21h12M9 18h6M10 4l4 2-3.5 7-4-2zM12.5 9.5A5 5 0 0 1 15 18M7 12.5l-1 2"/>',
  brain:
    '<path d="M12 5a3 3 0 0 0-5.6-1.2A3 3 0 0 0 4 8a3 3 0 0 0 0 5 3.5 3.5 0 0 0 3 5.5A3 3 0 0 0 12 19zM12 5a3 3 0 0 1 5.6-1.2A3 3 0 0 1 20 8a3 3 0 0 1 0 5 3.5 3.5 0 0 1-3 5.5A3 3 0 0 1 12 19z"/><path d="M12 5v14"/>',
  "brain.head.profile": `<path d="${HEAD}"/><path d="M10 7.5a2 2 0 0 1 3.5 0 2 2 0 0 1 1.5 3 2 2 0 0 1-2 2.5h-2.5"/>`,
  "brain.filled.head.profile": `<path d="${HEAD}"/><path d="M9.5 6.5a2.5 2.5 0 0 1 4-.5 2.3 2.3 0 0 1 2 3.3 2.3 2.3 0 0 1-1.8 3.2H10a2.5 2.5 0 0 1-.5-6z" fill="currentColor" fill-opacity=".18"/>`,
  cpu: '<rect x="6" y="6" width="12" height="12" rx="1.5"/><rect x="9.5" y="9.5" width="5" height="5"/><path d="M9 2.5V6M15 2.5V6M9 18v3.5M15 18v3.5M2.5 9H6M2.5 15H6M18 9h3.5M18 15h3.5"/>',
  "circle.hexagonpath": `<path d="${HEXAGON}"/><circle cx="12" cy="12" r="4"/>`,
  "circle.hexagonpath.fill": `<path d="${HEXAGON}" fill="currentColor" fill-opacity=".18"/><circle cx="12" cy="12" r="3.5"/>`,
  "sparkle.magnifyingglass":
    '<circle cx="10.5" cy="10.5" r="6.5"/><path d="m15.5 15.5 5 5M10.5 7l.9 2.6 2.6.9-2.6.9-.9 2.6-.9-2.6-2.6-.9 2.6-.9z"/>',
  "square.stack.3d.up": '<path d="m12 3 9 4.5-9 4.5-9-4.5z"/><path d="m3 12 9 4.5 9-4.5M3 16.5 12 21l9-4.5"/>',
  eye: '<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>',
  "eye.fill":
    '<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3.2" fill="currentColor"/>',
  "figure.stairs": '<path d="M3 20h4v-4h4v-4h4V8h6"/><circle cx="9" cy="5" r="1.5"/><path d="M9 7v3.5l-2 2M9 8.5l2.5 1"/>',
  "rectangle.on.rectangle":
    '<rect x="3" y="7" width="13" height="11" rx="1.5"/><path d="M7 7V5.5A1.5 1.5 0 0 1 8.5 4h11A1.5 1.5 0 0 1 21 5.5v8a1.5 1.5 0 0 1-1.5 1.5H16"/>',
  "photo.on.rectangle.angled":
    '<rect x="6" y="6" width="15" height="12" rx="1.5"/><path d="M3.5 15.5 2.8 8a1.5 1.5 0 0 1 1.3-1.6L6 6.2M6 15l4-4 3.5 3.5L16 12l5 4.5"/><circle cx="16.5" cy="9.5" r="1"/>',
  "book.fill": '<path d="M4 18.5v-13A2.5 2.5 0 0 1 6.5 3H20v14H6.5A2.5 2.5 0 0 0 4 19.5 1.5 1.5 0 0 0 5.5 21H20"/>',
  "graduationcap.fill": '<path d="m12 4 10 5-10 5L2 9z"/><path d="M6 11v5c2 2.5 10 2.5 12 0v-5M22 9v6"/>',
  "newspaper.fill": '<path d="M4 4h13v15a2 2 0 0 0 2 2H6a2 2 0 0 1-2-2z"/><path d="M17 8h3v11a2 2 0 0 1-2 2M7.5 8h6v4h-6zM7.5 15h6"/>',
  "lock.fill": '<rect x="4.5" y="10.5" width="15" height="10.5" rx="2"/><path d="M8 10.5V7a4 4 0 0 1 8 0v3.5M12 14.5v3"/>',
  key: '<circle cx="8" cy="15" r="4.5"/><path d="m11.2 11.8 8.3-8.3M16.5 6.5 19 9M14 9l2 2"/>',
  "shield.checkered": `<path d="${SHIELD}"/><path d="M12 3v18M4.5 12h15"/>`,
  "person.fill": '<circle cx="12" cy="8" r="4"/><path d="M4.5 21a7.5 7.5 0 0 1 15 0"/>',
  "person.2.fill": '<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0M16 4.8a3.5 3.5 0 0 1 0 6.4M18 14a6.5 6.5 0 0 1 3.5 6"/>',
  "person.3.fill":
    '<circle cx="12" cy="7.5" r="3"/><circle cx="5.5" cy="10" r="2.2"/><circle cx="18.5" cy="10" r="2.2"/><path d="M6.5 20a5.5 5.5 0 0 1 11 0M1.5 18.5a4 4 0 0 1 5-3.8M22.5 18.5a4 4 0 0 0-5-3.8"/>',
  "person.circle.fill": '<circle cx="12" cy="12" r="9"/><circle cx="12" cy="10" r="3"/><path d="M6.5 18.5a6.5 6.5 0 0 1 11 0"/>',
  circle: '<circle cx="12" cy="12" r="8.5"/>',
  checklist: '<path d="m3.5 6 1.5 1.5 3-3M3.5 12.5 5 14l3-3M3.5 19l1.5 1.5 3-3M11 6.5h9.5M11 13h9.5M11 19.5h9.5"/>',
  "square.fill": '<rect x="4" y="4" width="16" height="16" rx="2.5"/>',
  magnifyingglass: '<circle cx="10.5" cy="10.5" r="6.5"/><path d="m15.5 15.5 5.5 5.5"/>',
  wrench: '<path d="M15 3.5a5 5 0 0 0-4.6 6.9l-6.9 6.9a1.9 1.9 0 0 0 2.7 2.7l6.9-6.9A5 5 0 0 0 20.5 9l-3 3-3.5-1-1-3.5 3-3z"/>',
  "wrench.and.screwdriver":
    '<path d="M14 4.5a4 4 0 0 0-3.7 5.4L4 16.2a1.8 1.8 0 0 0 2.6 2.6l6.3-6.3a4 4 0 0 0 5.4-3.7L16 11.1l-2.6-.5-.5-2.6 2.3-2.3z"/><path d="m4 4 4.5 4.5M3 6l3-3M15 15l5 5"/>',
  stethoscope: '<path d="M6 3H5v6a5 5 0 0 0 10 0V3h-1M10 14v2a5 5 0 0 0 10 0v-2"/><circle cx="20" cy="12" r="2"/>',
  hammer: '<path d="m14 4.5 4 4-2 2-1.5-1.5-9.5 9.5a1.5 1.5 0 0 1-2-2L12.5 7 11 5.5z"/><path d="M14 4.5 12 3h4.5L21 7.5l-1 1"/>',
  "arrow.triangle.2.circlepath": '<path d="M20 11a8 8 0 0 0-14.5-4.5M4 13a8 8 0 0 0 14.5 4.5"/><path d="M5.5 3v3.5H9M18.5 21v-3.5H15"/>',
  "arrow.clockwise": '<path d="M20 12a8 8 0 1 1-2.3-5.7"/><path d="M20 4v5h-5"/>',
  "arrow.triangle.merge": '<path d="M6 21v-4c0-4 6-5 6-10V3M18 21v-4c0-4-6-5-6-10"/><path d="m9 6 3-3 3 3"/>',
  "arrow.triangle.pull":
    '<circle cx="6" cy="6" r="2"/><circle cx="6" cy="18" r="2"/><circle cx="18" cy="18" r="2"/><path d="M6 8v8M18 16V9a3 3 0 0 0-3-3h-4M13 3.5 10.5 6 13 8.5"/>',
  "arrow.up.circle.fill": '<circle cx="12" cy="12" r="9"/><path d="M12 16.5v-9M8 11.5l4-4 4 4"/>',
  "clock.arrow.circlepath": '<path d="M3.5 12a8.5 8.5 0 1 0 2.5-6"/><path d="M3 3.5V8h4.5M12 7.5V12l3 2"/>',
  gearshape:
    '<circle cx="12" cy="12" r="3"/><circle cx="12" cy="12" r="6.5"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/>',
  sparkles:
    '<path d="m10 3.5 1.6 4.9 4.9 1.6-4.9 1.6-1.6 4.9-1.6-4.9L3.5 10l4.9-1.6zM18 14l.8 2.2 2.2.8-2.2.8L18 20l-.8-2.2-2.2-.8 2.2-.8zM18 3l.6 1.4L20 5l-1.4.6L18 7l-.6-1.4L16 5l1.4-.6z"/>',
  sparkle: '<path d="m12 3 2 7 7 2-7 2-2 7-2-7-7-2 7-2z"/>',
  rays: '<path d="M12 3v4M12 17v4M3 12h4M17 12h4M5.6 5.6l2.8 2.8M15.6 15.6l2.8 2.8M5.6 18.4l2.8-2.8M15.6 8.4l2.8-2.8"/>',
  function: '<path d="M15 4h-1.5A2.5 2.5 0 0 0 11 6.5V18a2.5 2.5 0 0 1-2.5 2.5H7M8 10h7M14 14l5 5M19 14l-5 5"/>',
  "play.fill": '<path d="M7 4.5v15a1 1 0 0 0 1.5.9l12-7.5a1 1 0 0 0 0-1.8l-12-7.5A1 1 0 0 0 7 4.5z" fill="currentColor"/>',
  network:
    '<rect x="9" y="3" width="6" height="5" rx="1"/><rect x="2.5" y="16" width="6" height="5" rx="1"/><rect x="15.5" y="16" width="6" height="5" rx="1"/><path d="M12 8v4M5.5 16v-4h13v4"/>',
  "app.connected.to.app.below.fill":
    '<rect x="4" y="2.5" width="8" height="8" rx="2"/><rect x="12" y="13.5" width="8" height="8" rx="2"/><path d="M8 10.5V14a2 2 0 0 0 2 2h2"/>',
  "link.circle.fill":
    '<circle cx="12" cy="12" r="9.5" fill="currentColor"/><path d="m10.5 13.5 3-3M9.5 11.5l-1.2 1.2a2.1 2.1 0 0 0 3 3l1.2-1.2M14.5 12.5l1.2-1.2a2.1 2.1 0 0 0-3-3l-1.2 1.2" stroke="#fff"/>',
  "dollarsign.square": `<rect x="3.5" y="3.5" width="17" height="17" rx="3"/><path d="${DOLLAR}"/>`,
  "building.2":
    '<rect x="3" y="9" width="8" height="12" rx="1"/><rect x="11" y="3" width="10" height="18" rx="1"/><path d="M14 7h4M14 11h4M14 15h4M6 13h2M6 17h2"/>',
  "building.columns": '<path d="M2.5 9 12 3.5 21.5 9z"/><path d="M5.5 11.5v6M10 11.5v6M14 11.5v6M18.5 11.5v6M3 20.5h18"/>',
  cart: '<path d="M2.5 4H5l2.4 11h10.6l2-7.5H6.3"/><circle cx="9" cy="19.5" r="1.5"/><circle cx="17" cy="19.5" r="1.5"/>',
  "doc.plaintext": `${PAGE}<path d="M8.5 12h7M8.5 15h7M8.5 18h4"/>`,
  "doc.text.below.ecg": `${PAGE}<path d="M8 14h2l1-2 2 4 1-2h2"/>`,
  "doc.text.magnifyingglass":
    '<path d="M12 21H7a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h7l5 5v3"/><path d="M14 3v5h5"/><circle cx="16" cy="16" r="3"/><path d="m18.2 18.2 2.3 2.3"/>',
  "envelope.badge":
    '<path d="M14 5H5a2 2 0 0 0-2 2v10a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-6"/><path d="m3.5 6.5 8.5 6.5 4-3"/><circle cx="19" cy="5.5" r="2.5" fill="currentColor"/>',
  flag: '<path d="M5 21V4M5 4c3-1.5 5 1.5 8 0s4-1 6 0v8c-2-1-3-1.5-6 0s-5-1.5-8 0"/>',
  flask: `<path d="${FLASK}"/>`,
  "gearshape.2":
    '<circle cx="9" cy="10" r="2"/><circle cx="9" cy="10" r="4.5"/><path d="M9 3.5v2M9 14.5v2M2.5 10h2M13.5 10h2"/><circle cx="17.5" cy="17" r="1.5"/><circle cx="17.5" cy="17" r="3"/>',
  "list.bullet": '<path d="M9 6h11M9 12h11M9 18h11M4.5 6h.01M4.5 12h.01M4.5 18h.01"/>',
  "person.2": '<circle cx="8.5" cy="9" r="3"/><circle cx="16" cy="9" r="3"/><path d="M3 19a5.5 5.5 0 0 1 11 0M13.5 14.3A5.5 5.5 0 0 1 21.5 19"/>',
  "person.badge.clock": '<circle cx="9" cy="8" r="4"/><path d="M2 21a7 7 0 0 1 10-6.3"/><circle cx="17.5" cy="17.5" r="4"/><path d="M17.5 15.5v2l1.3 1"/>',
  "person.crop.square.filled.and.at.rectangle":
    '<rect x="2.5" y="4" width="11" height="11" rx="2" fill="currentColor"/><circle cx="8" cy="8.5" r="2" stroke="#fff"/><path d="M5 14a3 3 0 0 1 6 0" stroke="#fff"/><rect x="11" y="12" width="10.5" height="8" rx="2"/><circle cx="16.25" cy="16" r="1.5"/>',
  "shippingbox.and.arrow.backward": '<path d="m9 7.5 6-3 6 3v7l-6 3-6-3z"/><path d="m9 7.5 6 3 6-3M15 10.5v7M7 12H2M4.5 9.5 2 12l2.5 2.5"/>',
  "shippingbox.and.arrow.forward": '<path d="m3 7.5 6-3 6 3v7l-6 3-6-3z"/><path d="m3 7.5 6 3 6-3M9 10.5v7M17 12h5M19.5 9.5 22 12l-2.5 2.5"/>',
  "tray.and.arrow.down": '<path d="M3 14h5l1.5 2.5h5L16 14h5v5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 19zM12 3v9M8.5 8.5 12 12l3.5-3.5"/>',
  "arrow.left.arrow.right.square":
    '<rect x="3" y="3" width="18" height="18" rx="3"/><path d="M7.5 9.5h9M13.5 6.5l3 3-3 3M16.5 14.5h-9M10.5 11.5l-3 3 3 3"/>',
  message: '<path d="M4 5h16a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1h-9l-5 4v-4H4a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1z"/>',
  laptopcomputer: '<rect x="4.5" y="5" width="15" height="10" rx="1.5"/><path d="M2 19h20l-1.5-2h-17z"/>',
  "paintbrush.pointed":
    '<path d="M20.5 3.5c-4 1.5-8.5 5.5-10.5 9l2 2c3.5-2 7.5-6.5 8.5-11zM10 12.5c-2.5 0-4 1.5-4 3.5 0 1.5-1 2.5-2.5 3 2 1.5 6 1.5 7.5-.5 1-1.3 1-2.8-1-4z"/>',
  "antenna.radiowaves.left.and.right":
    '<circle cx="12" cy="10" r="1.5"/><path d="M12 11.5V21M8.5 6.5a5 5 0 0 0 0 7M15.5 6.5a5 5 0 0 1 0 7M5.5 3.5a9 9 0 0 0 0 13M18.5 3.5a9 9 0 0 1 0 13"/>',
  "phone.bubble.fill": `<path d="${HANDSET}"/><path d="M14 3h6.5A1.5 1.5 0 0 1 22 4.5v4a1.5 1.5 0 0 1-1.5 1.5H17l-2.5 2v-2H14a1.5 1.5 0 0 1-1.5-1.5v-4A1.5 1.5 0 0 1 14 3z"/>`,
  calendar: '<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>',
  "mic.circle": '<circle cx="12" cy="12" r="9.5"/><rect x="10" y="6" width="4" height="7.5" rx="2"/><path d="M8 11.5a4 4 0 0 0 8 0M12 15.5V18"/>',
  snowflake: '<path d="M12 2.5v19M3.8 7.25l16.4 9.5M3.8 16.75l16.4-9.5M9.5 4 12 6.5 14.5 4M9.5 20l2.5-2.5 2.5 2.5"/>',
  "chart.bar.doc.horizontal": `${PAGE}<path d="M8 11.5h4M8 14.5h7M8 17.5h5.5"/>`,
  "play.rectangle.fill": '<rect x="2.5" y="5" width="19" height="14" rx="3"/><path d="m10 9 5 3-5 3z"/>',
  "cross.case.fill":
    '<rect x="3" y="7" width="18" height="13" rx="2"/><path d="M9 7V5a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v2M12 10.5v6M9 13.5h6"/>',
  "list.bullet.rectangle": '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M7 9h.01M7 12h.01M7 15h.01M10 9h7M10 12h7M10 15h7"/>',
  printer:
    '<path d="M7 9V3.5h10V9M7 17H4.5A1.5 1.5 0 0 1 3 15.5v-5A1.5 1.5 0 0 1 4.5 9h15a1.5 1.5 0 0 1 1.5 1.5v5a1.5 1.5 0 0 1-1.5 1.5H17"/><rect x="7" y="14" width="10" height="7"/>',
  cloud: '<path d="M7 19a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 9a4.5 4.5 0 0 1 .5 10z"/>',
  gpu: '<rect x="2.5" y="6" width="19" height="11" rx="1.5"/><circle cx="9" cy="11.5" r="3"/><path d="M15 9.5h3.5M15 13.5h3.5M5 17v2.5M12 17v2.5M19 17v2.5"/>',
  "pencil.tip.crop.circle": '<circle cx="12" cy="12" r="9.5"/><path d="M9 16.5 10 12l2-5 2 5 1 4.5M10 12h4"/>',
  "doc.richtext.fill": `${PAGE}<circle cx="9.5" cy="12" r="1.2"/><path d="m8 17 2.5-2 2 1.5 3.5-3"/>`,
  "phone.badge.waveform": `<path d="${HANDSET}"/><path d="M15 4v4M17.5 2v8M20 4.5v3"/>`,
  "phone.connection": `<path d="${HANDSET}"/><path d="M15 9v1M17.5 7v3M20 5v5"/>`,
  "bell.badge": '<path d="M6 16v-5a6 6 0 0 1 9-5.2M18 11v5l2 2H4"/><path d="M10 20.5a2 2 0 0 0 4 0"/><circle cx="18.5" cy="6" r="2.5"/>',
  "chart.xyaxis.line": '<path d="M4 3v17h17"/><path d="M7 14c2-5 4-5 6-2s4 2 6-4"/>',
  "chart.bar.xaxis.ascending": '<path d="M3 20.5h18M6 20v-3M10 20v-6M14 20v-9M18 20V5"/>',
  externaldrive: '<rect x="2.5" y="7" width="19" height="10" rx="2"/><path d="M17 12h.01M6 12h7"/>',
  "arrowtriangle.right.fill": '<path d="M8 5v14l10-7z"/>',
  book: '<path d="M2.5 5.5c3.5-1 6.5-.5 9.5 1.5 3-2 6-2.5 9.5-1.5v13c-3.5-1-6.5-.5-9.5 1.5-3-2-6-2.5-9.5-1.5z"/><path d="M12 7v13"/>',
  "book.closed": '<rect x="5" y="3" width="14" height="18" rx="1.5"/><path d="M8.5 3v18M11.5 8h4"/>',
  shield: `<path d="${SHIELD}"/>`,
  waveform: '<path d="M3 11v2M6.5 8v8M10 4v16M13.5 7.5v9M17 10v4M20.5 9v6"/>',
  "waveform.circle.fill": '<circle cx="12" cy="12" r="9.5"/><path d="M7.5 11v2M10 8.5v7M12.5 7v10M15 9.5v5M17 11v2"/>',
  "tray.2":
    '<path d="M3 12h5l1.5 2h5l1.5-2h5M3 12v6.5A1.5 1.5 0 0 0 4.5 20h15a1.5 1.5 0 0 0 1.5-1.5V12M3 12l2.5-7.5h13L21 12M6 8.5h12"/>',
  tray: '<path d="M3 13h5l1.5 2.5h5L16 13h5M3 13v5.5A1.5 1.5 0 0 0 4.5 20h15a1.5 1.5 0 0 0 1.5-1.5V13l-3-8H6z"/>',
  "cylinder.split.1x2":
    '<ellipse cx="12" cy="5.5" rx="7" ry="2.5"/><path d="M5 5.5v13c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5v-13M5 12c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5"/>',
  "doc.text.viewfinder":
    '<path d="M3 7.5V5a2 2 0 0 1 2-2h2.5M16.5 3H19a2 2 0 0 1 2 2v2.5M21 16.5V19a2 2 0 0 1-2 2h-2.5M7.5 21H5a2 2 0 0 1-2-2v-2.5"/><path d="M8 8h8M8 12h8M8 16h5"/>',
  "photo.artframe": '<rect x="3" y="3" width="18" height="18" rx="1"/><rect x="6" y="6" width="12" height="12"/><path d="m6 16 4-4 3 3 2-2 3 3"/>',
  ladybug:
    '<ellipse cx="12" cy="14" rx="7" ry="7.5"/><path d="M12 6.5v15M8.5 4.5 10 7M15.5 4.5 14 7M5.5 11H3M18.5 11H21M5.2 16H3M18.8 16H21"/><circle cx="9" cy="12.5" r=".8"/><circle cx="15" cy="16" r=".8"/>',
  "macwindow.on.rectangle":
    '<rect x="3" y="8" width="14" height="12" rx="1.5"/><path d="M3 11.5h14M7 8V5.5A1.5 1.5 0 0 1 8.5 4h11A1.5 1.5 0 0 1 21 5.5v9a1.5 1.5 0 0 1-1.5 1.5H17"/>',
  ant: '<ellipse cx="12" cy="8" rx="2" ry="2.5"/><ellipse cx="12" cy="16" rx="3" ry="4"/><path d="M10.5 4 9 2M13.5 4 15 2M9.2 14l-4-2M14.8 14l4-2M9 17l-4 1.5M15 17l4 1.5M10 10.5 6.5 9M14 10.5 17.5 9"/>',
  creditcard: '<rect x="2.5" y="5" width="19" height="14" rx="2"/><path d="M2.5 9.5h19M6 15h4"/>',
};

/** Further names, each drawn as the entry it points to. */
export const ICON_ALIASES: Record<string, string> = {
  "bell.fill": "bell",
  "bell.badge.fill": "bell.badge",
  "bubble.left.and.bubble.right.fill": "bubble.left.and.bubble.right",
  "cup.and.saucer.fill": "cup.and.saucer",
  "leaf.fill": "leaf",
  "sun.max.fill": "sun.max",
  "bolt.fill": "bolt",
  "briefcase.fill": "briefcase",
  "bubble.left.fill": "bubble.left",
  "cube.transparent": "cube",
  "person.crop.circle.fill": "person.circle.fill",
  "building.fill": "building",
  "checkmark.circle.fill": "checkmark.circle",
  "circle.fill": "circle",
  "cloud.fill": "cloud",
  "cpu.fill": "cpu",
  "creditcard.fill": "creditcard",
  "cube.fill": "cube",
  "cylinder.fill": "cylinder",
  "doc.fill": "doc",
  "doc.text.fill": "doc.text",
  "envelope.fill": "envelope",
  "exclamationmark.circle.fill": "exclamationmark.circle",
  "externaldrive.fill": "externaldrive",
  "flame.fill": "flame",
  "folder.fill": "folder",
  "gearshape.fill": "gearshape",
  "hare.fill": "hare",
  "house.fill": "house",
  "moon.stars.fill": "moon.stars",
  "paintbrush.pointed.fill": "paintbrush.pointed",
  "paperplane.fill": "paperplane",
  "phone.fill": "phone",
  "shippingbox.fill": "shippingbox",
  "square.stack.3d.up.fill": "square.stack.3d.up",
  "star.fill": "star",
  "tablecells.fill": "tablecells",
  "terminal.fill": "terminal",
  "wrench.and.screwdriver.fill": "wrench.and.screwdriver",
  "xmark.circle.fill": "xmark.circle",
};
