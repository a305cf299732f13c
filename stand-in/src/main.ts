// Entry point: npm start -- --port PORT (default 18080), listening on 127.0.0.1 only.
import { startStandIn } from "./server.ts";
import { SEED_ACCOUNT } from "./seed.ts";

function portFromArgs(args: string[]): number {
  let port = 18080;
  for (let i = 0; i < args.length; i++) {
    const arg = args[i]!;
    const value = arg === "--port" ? args[++i] : arg.startsWith("--port=") ? arg.slice(7) : undefined;
    if (value === undefined) continue;
    const n = Number(value);
    if (!Number.isInteger(n) || n < 0 || n > 65535) {
      console.error(`invalid port: ${value}`);
      process.exit(2);
    }
    port = n;
  }
  return port;
}

const standIn = await startStandIn({ port: portFromArgs(process.argv.slice(2)) }).catch((error: Error) => {
  console.error(`stand-in could not start: ${error.message}`);
  process.exit(1);
});
console.log(`stand-in listening on ${standIn.url} (account ${SEED_ACCOUNT.phone})`);

const stop = () => {
  standIn.close().then(() => process.exit(0));
};
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
