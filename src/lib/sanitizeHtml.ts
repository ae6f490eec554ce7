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
  const config: Config = {
    ALLOWED_TAGS: allow.svg ? [...tags, "svg"] : tags,
    ALLOWED_ATTR: attributes,
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    ADD_DATA_URI_TAGS: allow.dataAddresses ?? [],
  };
  let purify: ReturnType<typeof DOMPurify> | null = null;
  const instance = () => {
    if (purify) return purify;
    // An instance of its own: hooks are per instance and this one belongs to one allow-list.
    purify = DOMPurify(window);
    purify.addHook("uponSanitizeAttribute", (node, data) => {
      const pattern = allow.elements[node.nodeName.toLowerCase()]?.[data.attrName];
      if (!pattern?.test(data.attrValue)) data.keepAttr = false;
    });
    return purify;
  };

  return (html) => {
    if (!allow.svg) return instance().sanitize(html, config);
    // The wrapper gives the drawing its namespace; only what stays inside it is answered, so
    // markup that closes the wrapper early is dropped with everything after it.
    const fragment = instance().sanitize(`<svg>${html}</svg>`, { ...config, RETURN_DOM_FRAGMENT: true });
    const drawing = fragment?.firstChild;
    return drawing instanceof Element && drawing.namespaceURI === SVG_NAMESPACE ? drawing.innerHTML : "";
  };
}
