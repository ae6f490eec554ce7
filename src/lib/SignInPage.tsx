// Placeholder for the desktop sign-in page (provider buttons, e-mail, developer sign-in, server
// field). It only says what it stands for.
export function SignInPage(_props: { onAuthed: () => void }) {
  return (
    <main className="container">
      <h1>Sign in.</h1>
      <p className="muted">Sign-in page (not built yet).</p>
    </main>
  );
}
