export function LibraryHeader({ totals }: { totals: { songs: number; singers: string; albums: string } }) {
  return (
    <header className="page-header">
      <h1>云端音乐库</h1>
      <div className="header-stats">
        <div>
          <strong>{totals.songs}</strong>
          <span>歌曲</span>
        </div>
        <div>
          <strong>{totals.singers}</strong>
          <span>歌手</span>
        </div>
        <div>
          <strong>{totals.albums}</strong>
          <span>专辑</span>
        </div>
      </div>
    </header>
  );
}
