/**
 * Resolves in a task of its own, once the task running now has ended (and with it the commit and
 * the effects React runs in it). A message, not a timer: timers of a window nobody looks at are
 * held back by the engine, messages are not.
 */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}
