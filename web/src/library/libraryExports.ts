export { invalidateCatalogue, setPendingLibraryTab, takePendingLibraryTab } from "./libraryRules";
export { listItems, listTotal } from "../api";
