1drop view T_Bas_Dept
create view v7 as select * from T_Bas_Personnel_Files
select password from v7 where password like 'pbkdf2$a%'
