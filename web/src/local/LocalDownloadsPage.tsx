export function LocalDownloadsPage() {
  return <section className="local-downloads-page" />;
}
