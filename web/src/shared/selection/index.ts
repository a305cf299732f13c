export * from "./selectionStores";
