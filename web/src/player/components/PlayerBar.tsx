export function PlayerBar() {
  return <footer className="player-bar" aria-label="播放器" />;
}
