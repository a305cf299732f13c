/**
 * Runs `task` over `items` with at most `limit` running at once; each worker takes the next untaken
 * item in list order. Resolves with the results in list order, rejects with the first failure
 * (workers already running go on).
 */
export function mapWithConcurrency<T, R>(
  items: readonly T[],
  limit: number,
  task: (item: T, index: number) => Promise<R> | R,
): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  const workerCount = Math.min(Math.max(1, Math.floor(limit) || 1), items.length);
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await task(items[index], index);
    }
  };
  const workers: Promise<void>[] = [];
  for (let i = 0; i < workerCount; i++) workers.push(worker());
  return Promise.all(workers).then(() => results);
}
