// Reads PowerShell with tree-sitter: syntax faults, constructs that Windows PowerShell 5.1
// lacks, and the names of the commands a script invokes.
import Parser from 'tree-sitter';
import PowerShell from 'tree-sitter-powershell/bindings/node/index.js';

const parser = new Parser();
parser.setLanguage(PowerShell as Parser.Language);

export interface ScriptReport {
  /** Syntax faults and PowerShell 7-only constructs, each with its line. */
  faults: string[];
  /** Every invoked command's name as written, in order; `null` for a name only known at run time. */
  commands: { name: string | null; line: number }[];
  /** Functions the script defines itself. */
  functions: string[];
}

const lineOf = (node: Parser.SyntaxNode) => node.startPosition.row + 1;

function unquote(text: string): string {
  return /^(['"]).*\1$/s.test(text) ? text.slice(1, -1) : text;
}

/** The static name of a command node, or null when an expression names it at run time. */
function commandName(command: Parser.SyntaxNode): string | null {
  const name = command.childForFieldName('command_name');
  if (!name) return null;
  if (name.type === 'command_name') return name.namedChildCount === 0 ? name.text : null;
  // After & or . the name is an expression: a bare word or a constant string are still static.
  const inner = name.namedChild(0);
  if (inner?.type === 'command_name' && inner.namedChildCount === 0) return inner.text;
  if (inner?.type === 'path_command_name' && inner.namedChildren.every((n) => n.type === 'path_command_name_token')) {
    return inner.text;
  }
  if (inner?.type === 'string_literal' && inner.namedChild(0)?.type !== 'expandable_string_literal') {
    return unquote(inner.text);
  }
  if (inner?.type === 'string_literal' && !/[$`]/.test(inner.text)) return unquote(inner.text);
  return null;
}

export function readScript(text: string): ScriptReport {
  const tree = parser.parse(text);
  const report: ScriptReport = { faults: [], commands: [], functions: [] };
  const visit = (node: Parser.SyntaxNode) => {
    if (node.type === 'ERROR') report.faults.push(`line ${lineOf(node)}: syntax error near "${node.text.slice(0, 40)}"`);
    else if (node.isMissing) report.faults.push(`line ${lineOf(node)}: missing "${node.type}"`);
    else if (node.type === 'pipeline_chain_tail') {
      report.faults.push(`line ${lineOf(node)}: "${node.text}" between pipelines needs PowerShell 7`);
    } else if (node.type === 'command') {
      report.commands.push({ name: commandName(node), line: lineOf(node) });
    } else if (node.type === 'function_statement') {
      const name = node.namedChildren.find((n) => n.type === 'function_name');
      if (name) report.functions.push(name.text);
    }
    for (const child of node.children) visit(child);
  };
  visit(tree.rootNode);
  return report;
}

/** Everything wrong with a script for Windows PowerShell 5.1 and the command allow-list. */
export function scriptProblems(text: string, isAllowed: (name: string) => boolean): string[] {
  const { faults, commands, functions } = readScript(text);
  const own = new Set(functions.map((name) => name.toLowerCase()));
  const problems = [...faults];
  for (const { name, line } of commands) {
    if (name === null) problems.push(`line ${line}: a command named at run time cannot be checked`);
    else if (!own.has(name.toLowerCase()) && !isAllowed(name)) problems.push(`line ${line}: "${name}" is not an allowed command`);
  }
  return problems;
}
