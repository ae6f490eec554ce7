// The stand-in sign-in page: one button that signs in as the dev user.

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (ch) => `&#${ch.charCodeAt(0)};`);
}

export function loginPage(fields: { returnTo: string; client: string }, userName: string): string {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Sign in · Tovrel (dev)</title>
<style>
  :root { color-scheme: light; }
  body { margin: 0; background: #f4f1ea; color: #1a1a1a; font: 400 15px system-ui, sans-serif; }
  main { max-width: 360px; margin: 12vh auto 0; padding: 0 24px; }
  h1 { font-size: 28px; font-weight: 400; margin: 0 0 32px; }
  p { color: #6e6a62; font-size: 12px; }
  button { width: 100%; padding: 12px 16px; font: 500 14px system-ui, sans-serif; color: #f4f1ea;
    background: #1a1a1a; border: 1px solid #1a1a1a; cursor: pointer; }
  button:hover { background: #000; }
</style>
</head>
<body>
<main>
  <h1>Sign in.</h1>
  <form method="post" action="/login">
    <input type="hidden" name="returnTo" value="${escapeHtml(fields.returnTo)}">
    <input type="hidden" name="client" value="${escapeHtml(fields.client)}">
    <button type="submit">Sign in as ${escapeHtml(userName)}</button>
  </form>
  <p>Development server: this signs you in as the built-in dev user.</p>
</main>
</body>
</html>
`;
}
