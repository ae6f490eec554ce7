import DOMPurify, { type Config } from "dompurify";

// The last step before any HTML string is set into the page. The renderers that make HTML build
// it from escaped text already; this keeps a future fault of theirs to text: each sink names
// exactly the elements, attributes and values its renderer makes, and everything else goes.

/** Element (lower case) → its attributes, each with the pattern its whole value must match. */
export type HtmlAllowList = {
  elements: Record<string, Record<string, RegExp>>;
  /** Elements whose address may be a "data:" one (their pattern says which). */
  dataAddresses?: string[];
  /** Parse as the inside of an `svg` element, as a drawing set into one is. */
  svg?: boolean;
};

export type HtmlSanitizer = (html: string) => string;

const SVG_NAMESPACE = "http://www.w3.org/2000/svg";

/** A sanitiser for one sink. Each value kept passes DOMPurify's own address check and the sink's pattern. */
export function htmlSanitizer(allow: HtmlAllowList): HtmlSanitizer {
  const tags = Object.keys(allow.elements);
  const attributes = [...new Set(tags.flatMap((tag) => Object.keys(allow.elements[tag])))];
  // The markup is parsed into this sink's one holder, in an inert document of our own (nothing in
  // it loads or runs), and cleaned in place there; DOMPurify would otherwise build a new document
  // per call.
  const holderTag = allow.svg ? "svg" : "span";
  const config: Config = {
    ALLOWED_TAGS: [...tags, holderTag],
    ALLOWED_ATTR: attributes,
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    ADD_DATA_URI_TAGS: allow.dataAddresses ?? [],
    IN_PLACE: true,
  };
  let purify: ReturnType<typeof DOMPurify> | null = null;
  let holder: Element | null = null;
  const instance = () => {
    if (purify) return purify;
    // An instance of its own: hooks are per instance and this one belongs to one allow-list.
    purify = DOMPurify(window);
    purify.setConfig(config);
    purify.addHook("uponSanitizeAttribute", (node, data) => {
      const pattern = allow.elements[node.nodeName.toLowerCase()]?.[data.attrName];
      if (!pattern?.test(data.attrValue)) data.keepAttr = false;
    });
    return purify;
  };

  return (html) => {
    // Without "<" the markup can only be text.
    if (!html.includes("<")) return html;
    if (!holder) {
      const inert = document.implementation.createHTMLDocument("");
      // Inside an `svg` holder the drawing is parsed in its namespace, as in the page's glyph.
      holder = allow.svg ? inert.createElementNS(SVG_NAMESPACE, "svg") : inert.createElement(holderTag);
    }
    holder.innerHTML = html;
    instance().sanitize(holder);
    // The holder's tag is allowed only as the holder.
    if (!(holderTag in allow.elements)) for (const extra of holder.querySelectorAll(holderTag)) extra.replaceWith(...extra.childNodes);
    return holder.innerHTML;
  };
}
