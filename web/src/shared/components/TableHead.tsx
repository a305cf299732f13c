/** The head row of a table of rows: one cell per column title (an empty title leaves the cell blank). */
export function TableHead({ className, columns }: { className: string; columns: readonly string[] }) {
  return (
    <div className={className} role="row">
      {columns.map((column, index) => (
        <span key={index}>{column || null}</span>
      ))}
    </div>
  );
}
