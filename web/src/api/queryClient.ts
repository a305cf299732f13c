// The one configuration of the main window's query cache: the library's defaults.
import { QueryClient } from "@tanstack/react-query";

export function createQueryClient(): QueryClient {
  return new QueryClient();
}
