export function CloudLibraryPage() {
  return <section className="cloud-library-page" />;
}
