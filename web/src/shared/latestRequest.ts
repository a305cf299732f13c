/**
 * Tells the reply of the latest request from the late reply of one it overtook. `begin` starts a
 * request and returns its check; `drop` overtakes everything under way without starting anything
 * (what it was for went away); `watch` returns a check that holds until the next begin or drop.
 * `generation` changes with each of them, for what must be told apart per request (a React key).
 */
export interface LatestRequest {
  begin(): () => boolean;
  watch(): () => boolean;
  drop(): void;
  readonly generation: number;
}

export function latestRequest(): LatestRequest {
  let generation = 0;
  const watch = () => {
    const mine = generation;
    return () => generation === mine;
  };
  return {
    begin() {
      generation += 1;
      return watch();
    },
    watch,
    drop() {
      generation += 1;
    },
    get generation() {
      return generation;
    },
  };
}
